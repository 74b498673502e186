#!/usr/bin/env bash
# The detection-only run and the quarantine with its restore, for a threat
# built from another description: over that threat's planted infection, a
# detection-only run finds it and changes no planted file; a removal with a
# quarantine removes it; a restore puts every planted file back byte for byte.
#   run-test.sh --script safe_modes.sh PROGRAM.exe DESCRIPTION
set -u
tools=$(cd "$(dirname "$0")/../../tools" && pwd)
program=$(basename "$1")
description=$(cd "${LAB_CALLER_DIR:-.}" && realpath -m "$2")
stem=$(basename "$description" .toml)
plant() { /usr/bin/python3 "$tools/lab/plant-threat.py" "$@"; }
lab="$LAB_PREFIX/drive_c/lab"
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
plant plant "$description" "$LAB_PREFIX" "C:\\lab\\$stem" > /dev/null || exit 1
fingerprints() { (cd "$lab/$stem" && find . -type f | sort | xargs -d '\n' sha256sum); }
fingerprints > "$lab/before.sha256"
failed=0

wine "C:\\lab\\bin\\$program" /SILENT /DETECTONLY /RESULTCODE '/LOG=C:\lab\detect.log' '/EXCLUDE=C:\windows'
code=$?
[ "$code" = 2 ] || { echo "detection-only exit code $code, not 2"; failed=1; }
fingerprints | cmp -s - "$lab/before.sha256" || { echo "the detection-only run changed a file"; failed=1; }
grep -q "^Detection only: .* was found on this computer. Nothing was changed." "$lab/DETECT.LOG" ||
  { echo "the detection-only log does not say the threat was found"; failed=1; }

wine "C:\\lab\\bin\\$program" /SILENT /NOSILENTREBOOT '/QUARANTINE=C:\lab\q' '/LOG=C:\lab\remove.log' '/EXCLUDE=C:\windows'
# The lab's own check of a removal wants the memory stand-ins, which this
# script does not start: the removal is judged by its report and the files.
grep -aq -e 'has been successfully removed' -e 'removal was successful' "$lab/REMOVE.LOG" ||
  { echo "the removal with a quarantine did not report the threat removed"; failed=1; }
fingerprints | cmp -s - "$lab/before.sha256" && { echo "the removal changed no file"; failed=1; }

wine "C:\\lab\\bin\\$program" /SILENT /RESULTCODE '/RESTORE=C:\lab\q' '/LOG=C:\lab\restore.log'
code=$?
tr -d '\r' < "$lab/RESTORE.LOG"
# A repaired file is another file than the infected original: the restore
# leaves it, and puts the original back once the repaired one is deleted.
refused=$(tr -d '\r' < "$lab/RESTORE.LOG" | sed -n 's/^Restore: the file "\(.*\)" was not put back: another file is there now\.$/\1/p')
expected=0
[ -n "$refused" ] && expected=13
[ "$code" = $expected ] || { echo "restore exit code $code, not $expected"; failed=1; }
while read -r path; do
  [ -n "$path" ] || continue
  # The command line is upper-cased: the folder Wine made is Q.
  item=$(tr -d '\r' < "$lab/Q/manifest.txt" | P="$path" awk -F'\t' '$3 == ENVIRON["P"] { print $1 }')
  rm -f "$LAB_PREFIX/drive_c/$(echo "${path#C:\\}" | tr '\\' /)"
  wine "C:\\lab\\bin\\$program" /SILENT /RESULTCODE '/RESTORE=C:\lab\q' "/ITEM=$item" '/LOG=C:\lab\item.log'
  code=$?
  [ "$code" = 0 ] || { echo "restoring $item ($path) gave $code"; failed=1; }
done <<< "$refused"
fingerprints | cmp -s - "$lab/before.sha256" || { echo "a planted file is not back byte for byte"; failed=1; }
[ $failed = 0 ] && echo "found without a change, removed with a quarantine, and restored"
exit $failed
