#!/usr/bin/env bash
# The fixture of the tests of what a fresh clone gives: a clean clone of HEAD in
# FOLDER/source and the product built from it alone in FOLDER/build
# (tools/clean-build.sh, which reuses a finished build of the same commit).
# Where ccache is installed, every object is still compiled here (nothing is
# read from a cache, so the build proves what it proves), but the objects are
# kept in FOLDER/ccache: the README commands' build in the same clone takes
# them from there instead of compiling the product a second time.
# Usage: clean_clone_build.sh SOURCE_DIR FOLDER
# Exits with 77 (skipped) when SOURCE_DIR is not a git checkout.
set -euo pipefail
source_dir=$1 folder=$2
here=$(cd "$(dirname "$0")" && pwd)

if ! git -C "$source_dir" rev-parse --verify HEAD >/dev/null 2>&1; then
  echo "skipped: $source_dir is not a git checkout, so there is no commit to clone"
  exit 77
fi
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR="$folder/ccache" CCACHE_RECACHE=1 CCACHE_BASEDIR=
  # Kept small: each commit adds its objects.
  ccache --max-size 1G >/dev/null
fi
started=$SECONDS
"$here/../../tools/clean-build.sh" "$source_dir" "$folder"
echo "the clean clone and its build took $((SECONDS - started)) s"
