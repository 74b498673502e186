#!/usr/bin/env bash
# A silent removal with a quarantine over the planted lab infection removes as
# a removal without one does; a restore then puts every file back byte for byte
# with its attributes and times (the file in use was kept and scheduled: its
# deletion is cancelled), and every registry value with its type and data.
set -u
lab="$LAB_PREFIX/drive_c/lab"
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' || exit 1
wine 'C:\lab\bin\lab_infection.exe' plant > /dev/null || exit 1
rm -f "$lab"/held-*.ready
wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' 'C:\lab\held-read.ready' &
reader=$!
wine 'C:\lab\bin\file_holder.exe' none 'C:\lab\e2e\held-none.bin' 'C:\lab\held-none.ready' &
locker=$!
for _ in $(seq 1 3000); do
  [ -e "$lab/held-read.ready" ] && [ -e "$lab/held-none.ready" ] && break
  sleep 0.1
done
[ -e "$lab/held-read.ready" ] && [ -e "$lab/held-none.ready" ] ||
  { echo "the file holders did not start"; kill $reader $locker; exit 1; }
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabRestore.Snapshot' || { kill $reader $locker; exit 1; }
wine 'C:\lab\bin\lab_infection.exe' show > "$lab/registry-before.txt"
wine 'C:\lab\bin\remedex.exe' /SILENT /NOSILENTREBOOT '/QUARANTINE=C:\lab\q' '/LOG=C:\lab\e2e.log' '/EXCLUDE=C:\windows'
status=0
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Check' || status=1
grep -q 'The quarantine holds 19 item(s) from this run.' "$lab/E2E.LOG" "$lab/e2e.log" 2>/dev/null ||
  { echo "the quarantine does not hold the 19 originals (10 files, 9 registry values)"; status=1; }
wine 'C:\lab\bin\remedex.exe' /SILENT /RESULTCODE '/RESTORE=C:\lab\q' '/LOG=C:\lab\restore.log'
code=$?
cat "$lab/RESTORE.LOG" 2>/dev/null || cat "$lab/restore.log"
[ "$code" = 0 ] || { echo "restore exit code $code, not 0"; status=1; }
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabRestore.Check' || status=1
wine 'C:\lab\bin\lab_infection.exe' show > "$lab/registry-after.txt"
diff "$lab/registry-before.txt" "$lab/registry-after.txt" || { echo "a registry value differs"; status=1; }
kill $reader $locker; wait
exit $status
