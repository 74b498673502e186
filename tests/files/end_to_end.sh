#!/usr/bin/env bash
# A silent run over a planted infection: only the infected files go, the file in
# use goes at the simulated restart, the file nobody may open is left alone.
set -u
lab="$LAB_PREFIX/drive_c/lab"
# The walk covers all of C:, so no link may lead out of the lab.
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' || exit 1
rm -f "$lab"/held-*.ready
wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' 'C:\lab\held-read.ready' &
reader=$!
wine 'C:\lab\bin\file_holder.exe' none 'C:\lab\e2e\held-none.bin' 'C:\lab\held-none.ready' &
locker=$!
# Wine may take from a second to a minute to start a program: wait for the holders' word.
for _ in $(seq 1 3000); do
  [ -e "$lab/held-read.ready" ] && [ -e "$lab/held-none.ready" ] && break
  sleep 0.1
done
[ -e "$lab/held-read.ready" ] && [ -e "$lab/held-none.ready" ] ||
  { echo "the file holders did not start"; kill $reader $locker; exit 1; }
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
