#!/usr/bin/env bash
# A silent run meets a viral process and a decoy: the log has the terminate
# line, the report counts one terminated process, the viral process is gone
# and the decoy still runs.
set -u
lab="$LAB_PREFIX/drive_c/lab"
rm -f "$lab/viral.ready" "$lab/decoy.ready" "$lab/RUN.LOG"
wine 'C:\lab\bin\sweep_target.exe' viral 'C:\lab\viral.ready' &
viral=$!
wine 'C:\lab\bin\sweep_target.exe' decoy 'C:\lab\decoy.ready' &
decoy=$!
# Wine may take from a second to minutes to start a program: bounds of minutes.
for _ in $(seq 1 3000); do
  [ -e "$lab/viral.ready" ] && [ -e "$lab/decoy.ready" ] && break
  sleep 0.1
done
[ -e "$lab/viral.ready" ] && [ -e "$lab/decoy.ready" ] || { echo "fixtures did not start"; exit 1; }

wine 'C:\lab\bin\remedex.exe' /SILENT '/LOG=C:\lab\RUN.LOG' # the command line arrives in upper case
status=0
log=$(tr -d '\r' < "$lab/RUN.LOG")
printf '%s\n' "$log"
grep -qxF 'The process "sweep_target.exe" is viral. It has been terminated.' <<< "$log" ||
  { echo "FAIL: no terminate line"; status=1; }
[ "$(grep -c 'is viral' <<< "$log")" = 1 ] || { echo "FAIL: not exactly one viral line"; status=1; }
grep -qxF 'The number of viral processes terminated: 1' <<< "$log" ||
  { echo "FAIL: report does not count one terminated process"; status=1; }

for _ in $(seq 1 3000); do kill -0 "$viral" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$viral" 2>/dev/null; then echo "FAIL: the viral process still runs"; status=1; fi
if ! kill -0 "$decoy" 2>/dev/null; then echo "FAIL: the decoy has ended"; status=1; fi
kill "$decoy" 2>/dev/null
exit $status
