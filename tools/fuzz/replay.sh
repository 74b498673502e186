#!/usr/bin/env bash
# Runs a harness once over its seed corpus and its kept crash inputs, so that a
# fixed fault stays fixed: replay.sh FUZZ_BUILD_DIR NAME.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: replay.sh FUZZ_BUILD_DIR NAME}
name=${2:?usage: replay.sh FUZZ_BUILD_DIR NAME}
inputs=()
for folder in "$root/fuzz/corpus/$name" "$root/fuzz/crashes/$name"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do inputs+=("$file"); done \
    < <(find "$folder" -type f ! -name '.*' -print0 | sort -z)
done
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no seed or crash input for $name" >&2
  exit 1
fi
echo "replaying ${#inputs[@]} inputs through fuzz_$name"
output=$("$build/fuzz_$name" "${inputs[@]}" 2>&1)
status=$?
grep -v -e '^Running: ' -e '^Executed ' -e '^INFO: ' -e '^\*\*\*' <<<"$output"
exit $status
