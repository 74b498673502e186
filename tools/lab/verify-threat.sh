#!/usr/bin/env bash
# Runs the tool built for a threat over that threat's planted infection in a lab
# prefix, and checks that it removed the infection and left the infections of
# other threats alone. Meant for tools/lab/run-test.sh --script, which starts it
# in a fresh prefix with PROGRAM.exe in C:\lab\bin:
#   run-test.sh --script verify-threat.sh PROGRAM.exe DESCRIPTION [OTHER_DESCRIPTION...]
# A threat with process names needs file_holder.exe (the test build's
# tests/bin) in C:\lab\bin too: a copy of it runs under each name, holding the
# first dropped file open, and must be ended by the run before files are removed.
set -u
program=$(basename "$1")
description=$2
shift 2
tools=$(cd "$(dirname "$0")/.." && pwd)
plant() { /usr/bin/python3 "$tools/lab/plant-threat.py" "$@"; }
stem() { basename "$1" .toml; }

# The walk covers all of C:, so no link may lead out of the lab.
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
for other in "$@"; do
  plant plant "$other" "$LAB_PREFIX" "C:\\lab\\$(stem "$other")" || exit 1
done
plant plant "$description" "$LAB_PREFIX" "C:\\lab\\$(stem "$description")" || exit 1

holders=()
names=()
held=$(plant dropped-file "$description")
[ -n "$held" ] || { held='C:\lab\held.txt'; echo held > "$LAB_PREFIX/drive_c/lab/held.txt"; }
while read -r name; do
  [ -n "$name" ] || continue
  cp "$LAB_BIN/file_holder.exe" "$LAB_PREFIX/drive_c/lab/$name"
  rm -f "$LAB_PREFIX/drive_c/lab/$name.ready"
  wine "C:\\lab\\$name" read "$held" "C:\\lab\\$name.ready" &
  holders+=($!)
  names+=("$name")
done < <(plant process-names "$description")
# Wine may take from a second to a minute to start a program: wait for each holder's word.
for name in "${names[@]}"; do
  for _ in $(seq 1 3000); do
    [ -e "$LAB_PREFIX/drive_c/lab/$name.ready" ] && break
    sleep 0.1
  done
  [ -e "$LAB_PREFIX/drive_c/lab/$name.ready" ] || { echo "the stand-in $name did not start"; exit 1; }
done

start=$(date +%s)
wine "C:\\lab\\bin\\$program" /SILENT /NOSILENTREBOOT '/LOG=C:\lab\verify.log' '/EXCLUDE=C:\windows'
echo "silent run took $(( $(date +%s) - start )) s"
log="$LAB_PREFIX/drive_c/lab/VERIFY.LOG"
cat "$log"

failed=0
for pid in "${holders[@]}"; do
  # An ended Windows process takes its Wine launcher with it, not always at once.
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "a process named in the description was not ended"; kill "$pid"; failed=1
  fi
done
for name in "${names[@]}"; do
  line="The process \"$name\" is viral. It has been terminated."
  grep -qFx "$line"$'\r' "$log" || { echo "the log lacks: $line"; failed=1; }
done
plant check "$description" "$LAB_PREFIX" "C:\\lab\\$(stem "$description")" "$log" || failed=1
for other in "$@"; do
  plant untouched "$other" "$LAB_PREFIX" "C:\\lab\\$(stem "$other")" "$log" || failed=1
done
[ $failed = 0 ] && echo "the threat's infection is gone and the others are untouched"
exit $failed
