#!/usr/bin/env bash
# Files in use are scheduled for deletion; a simulated restart carries it out.
set -u
pending="$LAB_PREFIX/drive_c/lab/pending"
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabSchedule.*' || exit 1
for f in held1.bin held2.bin; do
  [ -f "$pending/$f" ] || { echo "$f was gone before the restart"; exit 1; }
done
wineboot -r; wineserver -w
for f in held1.bin held2.bin; do
  [ -e "$pending/$f" ] && { echo "$f survived the restart"; exit 1; }
done
echo "both scheduled files were deleted by the restart"
