#!/usr/bin/env bash
# Builds the product executable alone from a clean clone of a repository's HEAD
# commit: only what is committed takes part, never the changes of a working
# tree. Usage: clean-build.sh REPOSITORY FOLDER
# Leaves the clone in FOLDER/source, the build tree in FOLDER/build and the
# build's output in FOLDER/build.log, and prints the executable's path as its
# last line. A folder that already holds a finished build of the same commit by
# the same toolchain is reused, so several tests can share one build; a lock
# keeps them from building in the same folder at once.
set -euo pipefail
repository=$1
folder=$2
here=$(cd "$(dirname "$0")" && pwd)
jobs=${JOBS:-2}

commit=$(git -C "$repository" rev-parse --verify HEAD)
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
exec 9>"$folder/lock"
flock 9

stamp="$folder/built"
exe="$folder/build/bin/remedex.exe"
wanted=$(printf 'commit %s\n' "$commit"; "$here/toolchain-versions.sh")
if [ -f "$stamp" ] && [ -f "$exe" ] && [ -d "$folder/source/.git" ] &&
   [ "$(cat "$stamp")" = "$wanted" ]; then
  echo "reusing the build of $commit in $folder"
  echo "$exe"
  exit 0
fi

rm -rf "$stamp" "$folder/build"
"$here/clean-clone.sh" "$repository" "$folder" "$commit" >/dev/null
started=$SECONDS
if ! { cmake -S "$folder/source" -B "$folder/build" -DBUILD_TESTING=OFF &&
       cmake --build "$folder/build" --target remedex -j"$jobs"; } >"$folder/build.log" 2>&1; then
  tail -n 40 "$folder/build.log"
  echo "the build of $commit in $folder failed (whole output: $folder/build.log)" >&2
  exit 1
fi
printf '%s\n' "$wanted" >"$stamp"
echo "built $commit in $folder in $((SECONDS - started)) s"
echo "$exe"
