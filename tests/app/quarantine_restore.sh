#!/usr/bin/env bash
# A silent removal with a quarantine over the planted lab infection removes as
# a removal without one does; a restore then puts every file back byte for byte
# with its attributes and times (the file in use was kept and scheduled: its
# deletion is cancelled), and every registry value with its type and data.
set -u
. "$(dirname "$0")/../files/planted_lab.sh"
plant_lab || exit 1
wine 'C:\lab\bin\lab_infection.exe' plant > /dev/null || exit 1
hold_lab_files || exit 1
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
