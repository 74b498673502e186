#!/usr/bin/env bash
# Plants the lasting part of the lab infection for the demo: infected files for
# all three file signatures in nested, hidden, read-only and blank-named files,
# decoys that must survive, two files the demo holds open, the three dropped
# files, and the registry values the threat changes. The infected bytes are
# built from the profile's stored patterns at run time by the lab's programs.
# Usage: plant-infection.sh PREFIX BUILD_DIR
set -euo pipefail
prefix=$1
build=$2
cp "$build"/tests/bin/{files_lab,lab_infection}.exe "$prefix/drive_c/lab/bin/"
export WINEPREFIX="$prefix"
cd "$prefix/drive_c/lab"
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' >/dev/null & files=$!
wine 'C:\lab\bin\lab_infection.exe' plant > registry.txt & registry=$!
wait "$files"
wait "$registry"

echo "Files in C:\\lab\\e2e (group 1 and 2 windows near the end of large files, group 3 at the start):"
(cd e2e && find . -type f | sort | while read -r f; do
  printf '  %-28s %6d bytes\n' "${f#./}" "$(stat -c %s "$f")"
done)
echo "  the decoy-* files and clean.txt are not infected (a pattern one byte outside its"
echo "  window, a file one byte too small, a changed pattern byte, plain text)"
echo "Dropped files: C:\\windows\\o.reg, C:\\windows\\o2.reg, C:\\windows\\o.vbs"
echo "Registry values as the threat leaves them:"
tr -d '\r' < registry.txt
