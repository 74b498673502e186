#!/usr/bin/env bash
# Builds the product from two clean clones of HEAD in differently named folders
# and fails unless both executables are the same bytes; then compares them with
# the working build's executable when that one was built from the same commit.
# Usage: reproducible.sh SOURCE_DIR BUILD_DIR [WHY_THE_WORKING_BUILD_DIFFERS]
# Exits with 77 (skipped) when SOURCE_DIR is not a git checkout.
set -euo pipefail
source_dir=$1 build_dir=$2 working_differs=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
clean_build="$here/../../tools/clean-build.sh"

if ! commit=$(git -C "$source_dir" rev-parse --verify HEAD 2>/dev/null); then
  echo "skipped: $source_dir is not a git checkout, so there is no commit to clone"
  exit 77
fi
echo "building clean clones of HEAD $commit: changes not committed take no part"

exes=()
for name in a-one b-second-longer-name; do
  exes+=("$("$clean_build" "$source_dir" "$build_dir/repro/$name" | tee /dev/stderr | tail -n 1)")
done
digest() { sha256sum "$1" | cut -d' ' -f1; }
for exe in "${exes[@]}"; do echo "$(digest "$exe")  $exe"; done
if ! cmp -s "${exes[0]}" "${exes[1]}"; then
  echo "FAIL: the two builds of $commit differ; differing bytes (offset, octal values):"
  cmp -l "${exes[0]}" "${exes[1]}" | head -n 20
  exit 1
fi
echo "the two clean builds are identical"

working="$build_dir/bin/remedex.exe"
if [ -n "$working_differs" ]; then
  echo "not compared with $working: $working_differs"
elif [ ! -f "$working" ]; then
  echo "not compared with $working: it has not been built"
elif [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
  echo "not compared with $working: the working tree has changes or files not committed"
elif [ "$(git -C "$source_dir" rev-parse HEAD)" != "$commit" ]; then
  echo "not compared with $working: HEAD moved during the test"
else
  echo "$(digest "$working")  $working"
  if ! cmp -s "${exes[0]}" "$working"; then
    echo "FAIL: $working differs from the clean build of $commit, although the tree is"
    echo "clean (or was it built before the last commit? rebuild it and run again)"
    cmp -l "${exes[0]}" "$working" | head -n 20
    exit 1
  fi
  echo "the working build is identical to the clean builds"
fi
