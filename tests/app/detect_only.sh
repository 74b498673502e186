#!/usr/bin/env bash
# A silent detection-only run over the planted lab infection: every finding is
# logged, the exit code says "found, nothing changed", and nothing changed:
# files (bytes, attributes, times), WININIT.INI, the registry values the
# threat sets, the pending renames, and the two files held open.
set -u
lab="$LAB_PREFIX/drive_c/lab"
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' || exit 1
wine 'C:\lab\bin\lab_infection.exe' plant > "$lab/registry-planted.txt" || exit 1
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
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDetection.Snapshot' || { kill $reader $locker; exit 1; }
wine 'C:\lab\bin\lab_infection.exe' show > "$lab/registry-before.txt"
pending_before=$(grep -ci 'PendingFileRenameOperations' "$LAB_PREFIX/system.reg")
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
[ "$(grep -ci 'PendingFileRenameOperations' "$LAB_PREFIX/system.reg")" = "$pending_before" ] ||
  { echo "a pending rename was added"; status=1; }
exit $status
