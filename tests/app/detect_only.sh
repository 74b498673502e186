#!/usr/bin/env bash
# A silent detection-only run over the planted lab infection: every finding is
# logged, the exit code says "found, nothing changed", and nothing changed:
# files (bytes, attributes, times), WININIT.INI, the registry values the
# threat sets, the pending renames (in LabDetection's state), and the two
# files held open.
set -u
. "$(dirname "$0")/../files/planted_lab.sh"
plant_lab || exit 1
wine 'C:\lab\bin\lab_infection.exe' plant > "$lab/registry-planted.txt" || exit 1
hold_lab_files || exit 1
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDetection.Snapshot' || { kill $reader $locker; exit 1; }
wine 'C:\lab\bin\lab_infection.exe' show > "$lab/registry-before.txt"
wine 'C:\lab\bin\remedex.exe' /SILENT /DETECTONLY /RESULTCODE '/LOG=C:\lab\detect.log' '/EXCLUDE=C:\windows'
code=$?
cat "$lab/DETECT.LOG" 2>/dev/null || cat "$lab/detect.log"
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDetection.Check'
checked=$?
wine 'C:\lab\bin\lab_infection.exe' show > "$lab/registry-after.txt"
kill $reader $locker; wait
wineserver -w
status=0
[ "$code" = 2 ] || { echo "exit code $code, not 2 (found, nothing changed)"; status=1; }
[ $checked = 0 ] || status=1
diff "$lab/registry-before.txt" "$lab/registry-after.txt" ||
  { echo "a registry value changed"; status=1; }
exit $status
