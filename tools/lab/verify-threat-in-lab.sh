#!/usr/bin/env bash
# Runs the tool built for a threat over that threat's planted infection in a lab
# prefix, and checks that it removed the infection and left the infections of
# other threats alone. Meant for tools/lab/run-test.sh --script, which starts it
# in a fresh prefix with PROGRAM.exe in C:\lab\bin (tools/lab/verify-threat.sh
# does that for a build folder):
#   run-test.sh --script verify-threat-in-lab.sh PROGRAM.exe DESCRIPTION [OTHER_DESCRIPTION...]
# C:\lab\bin also needs the test build's stand-ins: file_holder.exe runs under
# each of the threat's process names, holding the first dropped file open, and
# must be ended by the run before files are removed; memory_planter.exe starts
# copies of memory_host.exe that hold the threat's memory signature, which the
# run must end, and decoys, which it must leave running.
set -u
tools=$(cd "$(dirname "$0")/.." && pwd)
resolve() { (cd "${LAB_CALLER_DIR:-.}" && realpath -m "$1"); }
program=$(basename "$1")
description=$(resolve "$2")
shift 2
others=()
for other in "$@"; do others+=("$(resolve "$other")"); done
set -- "${others[@]}"
plant() { /usr/bin/python3 "$tools/lab/plant-threat.py" "$@"; }
stem() { basename "$1" .toml; }
folder() { echo "C:\\lab\\$(stem "$1")"; }
lab="$LAB_PREFIX/drive_c/lab"
failed=0

# The walk covers all of C:, so no link may lead out of the lab.
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
for other in "$@"; do
  plant plant "$other" "$LAB_PREFIX" "$(folder "$other")" || exit 1
  plant memory "$other" "$LAB_PREFIX" "$(folder "$other")" || failed=1
done
plant plant "$description" "$LAB_PREFIX" "$(folder "$description")" || exit 1
plant memory "$description" "$LAB_PREFIX" "$(folder "$description")" --decoys || failed=1
# A signature that cannot be planted cannot be proven by the run.
not_proven() { echo "the lab cannot prove the memory signatures; nothing was run"; exit 1; }
[ $failed = 0 ] || not_proven

# Every stand-in is waited for by the file it writes when it is set up.
ready=()
for threat in "$description" "$@"; do
  [ -e "$lab/$(stem "$threat")/memory.plan" ] || continue
  wine 'C:\lab\bin\memory_planter.exe' "$(folder "$threat")\\memory.plan" \
    "$(folder "$threat")\\memory.report" &
  ready+=("$lab/$(stem "$threat")/memory.report")
done
holders=()
names=()
held=$(plant dropped-file "$description")
[ -n "$held" ] || { held='C:\lab\held.txt'; echo held > "$lab/held.txt"; }
while read -r name; do
  [ -n "$name" ] || continue
  cp "$LAB_BIN/file_holder.exe" "$lab/$name"
  rm -f "$lab/$name.ready"
  wine "C:\\lab\\$name" read "$held" "C:\\lab\\$name.ready" &
  holders+=($!)
  names+=("$name")
  ready+=("$lab/$name.ready")
done < <(plant process-names "$description")
# Wine may take from a second to a minute to start a program.
for file in "${ready[@]}"; do
  for _ in $(seq 1 6000); do [ -e "$file" ] && break; sleep 0.1; done
  [ -e "$file" ] || { echo "the stand-ins did not start: $file was never written"; exit 1; }
done
for file in "${ready[@]}"; do
  case $file in
    *memory.report) grep '^failed ' "$file" | sed 's/^failed /memory signature not proven: /' ;;
  esac
done
cat "${ready[@]}" /dev/null | grep -q '^failed ' && not_proven

start=$(date +%s)
wine "C:\\lab\\bin\\$program" /SILENT /NOSILENTREBOOT '/LOG=C:\lab\verify.log' '/EXCLUDE=C:\windows'
echo "silent run took $(( $(date +%s) - start )) s"
log="$lab/VERIFY.LOG"
cat "$log"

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
plant check "$description" "$LAB_PREFIX" "$(folder "$description")" "$log" || failed=1
for other in "$@"; do
  plant untouched "$other" "$LAB_PREFIX" "$(folder "$other")" "$log" || failed=1
done
[ $failed = 0 ] && echo "the threat's infection is gone and the others are untouched"
exit $failed
