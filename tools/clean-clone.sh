#!/usr/bin/env bash
# Clones a repository's HEAD commit (or COMMIT) into FOLDER/source, checked out
# detached: only what is committed, never the changes of a working tree.
# Usage: clean-clone.sh REPOSITORY FOLDER [COMMIT]. Replaces an earlier
# FOLDER/source and prints the commit.
set -euo pipefail
repository=$1
folder=$2
commit=${3:-$(git -C "$repository" rev-parse --verify HEAD)}
mkdir -p "$folder"
rm -rf "$folder/source"
git clone --quiet --no-checkout "$repository" "$folder/source"
git -C "$folder/source" checkout --quiet --detach "$commit"
echo "$commit"
