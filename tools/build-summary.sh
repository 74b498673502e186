#!/usr/bin/env bash
# Prints what identifies a build of the product: the SHA-256 of the executable,
# the commit and threat description it was built from, and the toolchain
# packages it was built with. Usage: build-summary.sh BUILD_DIR
set -euo pipefail
exe=$1/bin/remedex.exe
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")

digest=$(sha256sum "$exe")
echo "== $exe"
echo "SHA-256 ${digest%% *}"
if commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null); then
  if [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
    commit="$commit, with changes not committed"
  fi
  echo "commit $commit"
fi
description=$(sed -n 's/^REMEDEX_PROFILE:FILEPATH=//p' "$1/CMakeCache.txt")
echo "threat description ${description#"$source_dir"/}"
echo "toolchain (Debian packages):"
"$here/toolchain-versions.sh" | sed 's/^/  /'
