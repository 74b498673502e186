#!/usr/bin/env bash
# A silent run over a planted infection: only the infected files go, the file in
# use goes at the simulated restart, the file nobody may open is left alone.
set -u
lab="$LAB_PREFIX/drive_c/lab"
# The walk covers all of C:, so no link may lead out of the lab.
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' || exit 1
wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' &
reader=$!
wine 'C:\lab\bin\file_holder.exe' none 'C:\lab\e2e\held-none.bin' &
locker=$!
sleep 5
start=$(date +%s)
wine 'C:\lab\bin\remedex.exe' /SILENT /NOSILENTREBOOT '/LOG=C:\lab\e2e.log' '/EXCLUDE=C:\windows'
echo "silent run took $(( $(date +%s) - start )) s"
cat "$lab/E2E.LOG"
# The holders keep this Wine session running through the check: under Wine the
# first program of a new session carries out scheduled deletions, as a restart does.
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Check'
checked=$?
kill $reader $locker; wait
[ $checked = 0 ] || exit 1
wineboot -r; wineserver -w
[ -e "$lab/e2e/held-read.bin" ] && { echo "the scheduled file survived the restart"; exit 1; }
[ -e "$lab/e2e/held-none.bin" ] || { echo "the file nobody could open is gone"; exit 1; }
echo "the scheduled file was deleted by the restart"
