#!/usr/bin/env bash
# Files in use are scheduled for deletion and a file for replacement; a
# simulated restart carries them out, and on the 95 family also another
# program's entries kept in WININIT.INI.
set -u
pending="$LAB_PREFIX/drive_c/lab/pending"
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabSchedule.*' || exit 1
for f in held1.bin "held file 2.bin"; do
  [ -f "$pending/$f" ] || { echo "$f was gone before the restart"; exit 1; }
done
other=0
[ -f "$pending/other.bin" ] && other=1
wineboot -r; wineserver -w
for f in held1.bin "held file 2.bin" other.bin; do
  [ -e "$pending/$f" ] && { echo "$f survived the restart"; exit 1; }
done
if [ $other = 1 ]; then
  [ -f "$pending/renamed.new" ] && [ ! -e "$pending/renamed.old" ] ||
    { echo "the other program's rename was not carried out"; exit 1; }
fi
[ "$(cat "$pending/replaced.bin" 2>/dev/null)" = clean ] && [ ! -e "$pending/replacement.bin" ] ||
  { echo "the scheduled replacement was not carried out"; exit 1; }
echo "both scheduled files were deleted and the replacement made by the restart"
