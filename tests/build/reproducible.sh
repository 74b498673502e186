#!/usr/bin/env bash
# The clean build of HEAD (the clean_clone_build fixture, in CLEAN_FOLDER) must
# hold no folder of any build, and must be the same bytes as a second build of
# the same commit in another folder: the working build's executable when it was
# built from that commit as it is committed, else a second clean clone built in
# a folder of another name and length.
# Usage: reproducible.sh SOURCE_DIR BUILD_DIR CLEAN_FOLDER [WHY_THE_WORKING_BUILD_DIFFERS]
# Exits with 77 (skipped) when SOURCE_DIR is not a git checkout.
set -euo pipefail
source_dir=$1 build_dir=$2 clean=$3 working_differs=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

if ! git -C "$source_dir" rev-parse --verify HEAD >/dev/null 2>&1; then
  echo "skipped: $source_dir is not a git checkout, so there is no commit to clone"
  exit 77
fi
exe="$clean/build/bin/remedex.exe"
commit=$(sed -n 's/^commit //p' "$clean/built" 2>/dev/null || true)
if [ -z "$commit" ] || [ ! -f "$exe" ]; then
  echo "FAIL: $clean holds no finished clean build (the clean_clone_build test makes it)"
  exit 1
fi
if [ "$(git -C "$source_dir" rev-parse HEAD)" != "$commit" ]; then
  echo "FAIL: HEAD has moved since the clean_clone_build test built $commit; run both again"
  exit 1
fi
digest() { sha256sum "$1" | cut -d' ' -f1; }
echo "$(digest "$exe")  $exe (clean clone of $commit)"

for folder in "$clean/source" "$clean/build" "$source_dir" "$build_dir"; do
  if grep -qaF "$folder" "$exe"; then
    echo "FAIL: the executable holds the build's folder $folder"
    exit 1
  fi
done

working="$build_dir/bin/remedex.exe"
why_not=""
if [ -n "$working_differs" ]; then
  why_not=$working_differs
elif [ ! -f "$working" ]; then
  why_not="it has not been built"
elif [ -n "$(git -C "$source_dir" status --porcelain)" ]; then
  why_not="the working tree has changes or files not committed"
fi
if [ -z "$why_not" ]; then
  other=$working
  echo "compared with the working build, $working"
else
  echo "not compared with $working: $why_not; building a second clean clone instead"
  # Every object compiled again, whatever a compiler cache holds.
  second="$build_dir/clean-again-in-a-folder-with-a-longer-name"
  built=$(CCACHE_RECACHE=1 "$here/../../tools/clean-build.sh" "$source_dir" "$second" 2>&1) || {
    echo "$built"
    echo "FAIL: the second clean build failed"
    exit 1
  }
  echo "$built"
  other=$(tail -n 1 <<<"$built")
  if [ "$(sed -n 's/^commit //p' "$second/built")" != "$commit" ]; then
    echo "FAIL: HEAD moved from $commit during the test; run it again"
    exit 1
  fi
fi
echo "$(digest "$other")  $other"
if ! cmp -s "$exe" "$other"; then
  echo "FAIL: the two builds of $commit differ; differing bytes (offset, octal values):"
  cmp -l "$exe" "$other" | head -n 20
  [ -n "$why_not" ] || echo "(was $working built before the last commit? rebuild it and run again)"
  exit 1
fi
echo "the two builds are identical"
