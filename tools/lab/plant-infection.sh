#!/usr/bin/env bash
# Plants the lab infection for the demo: infected files for all three file
# signatures in nested, hidden, read-only and blank-named files, decoys that
# must survive, and the three dropped files. The infected bytes are built from
# the profile's stored patterns at run time by the lab's test program.
# Usage: plant-infection.sh PREFIX BUILD_DIR
set -euo pipefail
prefix=$1
build=$2
cp "$build/tests/bin/files_lab.exe" "$prefix/drive_c/lab/bin/"
(cd "$prefix/drive_c/lab" && WINEPREFIX="$prefix" wine 'C:\lab\bin\files_lab.exe' \
  --gtest_filter='LabEndToEnd.Plant' >/dev/null)
echo "Planted in C:\\lab\\e2e and C:\\windows:"
(cd "$prefix/drive_c" && find lab/e2e -type f | sort && ls windows/o.reg windows/o2.reg windows/o.vbs)
