#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a layer its own layer may not
# use, as src/layers.txt lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A allowed
while IFS=: read -r layer uses; do
  case $layer in '#'* | '') continue ;; esac
  allowed[$layer]=" $layer $uses "
done < src/layers.txt
status=0
for folder in src/*/; do
  layer=$(basename "$folder")
  if [ -z "${allowed[$layer]+set}" ]; then
    echo "src/$layer is not a layer of src/layers.txt" >&2
    status=1
    continue
  fi
  while IFS=: read -r file _ used; do
    if [[ ${allowed[$layer]} != *" $used "* ]]; then
      echo "$file includes a header of $used, which $layer may not use" >&2
      status=1
    fi
  done < <(grep -rnoE --include='*.cpp' --include='*.h' '^#include "[a-z]+/' "$folder" |
           sed -E 's|#include "([a-z]+)/$|\1|')
done
exit $status
