#!/usr/bin/env bash
# A silent run over a planted infection: only the infected files go, the file in
# use goes at the simulated restart, the file nobody may open is left alone.
set -u
. "$(dirname "$0")/planted_lab.sh"
plant_lab || exit 1
hold_lab_files || exit 1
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
