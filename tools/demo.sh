#!/usr/bin/env bash
# The whole removal in a fresh lab prefix: plants the complete infection the
# tool handles, runs remedex.exe silently the way a roll-out script does, prints
# its log, shows what changed, simulates the restart, and shows the file that
# was in use gone and every decoy unchanged. Usage: demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab/lab.sh"

lab_demo_prefix "$build" demo
started=$(date +%s)
step() { printf '\n== %s ==\n' "$1"; }
running() { kill -0 "$1" 2>/dev/null && echo "still running" || echo "ended"; }

step "1. The infection (a Windows XP lab prefix)"
cp "$build"/tests/bin/{sweep_target,file_holder}.exe "$lab/bin/"
cd "$lab"
wine 'C:\lab\bin\sweep_target.exe' viral 'C:\lab\viral.ready' & viral=$!
wine 'C:\lab\bin\sweep_target.exe' decoy 'C:\lab\decoy.ready' & decoy=$!
pids+=("$viral" "$decoy")
"$here/lab/plant-infection.sh" "$prefix" "$build"
wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' 'C:\lab\read.ready' & reader=$!
wine 'C:\lab\bin\file_holder.exe' none 'C:\lab\e2e\held-none.bin' 'C:\lab\none.ready' & locker=$!
pids+=("$reader" "$locker")
for _ in $(seq 1 3000); do
  [ -e viral.ready ] && [ -e decoy.ready ] && [ -e read.ready ] && [ -e none.ready ] && break
  sleep 0.1
done
echo "Processes: sweep_target.exe with the threat's pattern in its signature window (viral),"
echo "  and one with the pattern one byte beyond it (decoy, must keep running)"
echo "Files in use: e2e\\held-read.bin is held with read sharing (it can be examined but not"
echo "  deleted, so it is scheduled for the restart); e2e\\held-none.bin is held with no"
echo "  sharing (it cannot even be read, so it is left alone)"
# Fingerprints of every file that must survive, to compare after the restart.
(cd e2e && sha256sum decoy-* nested/decoy-* clean.txt held-none.bin) > "$build/lab/demo-decoys.sha256"

step "2. The removal, as a roll-out script runs it"
cat > run.cmd <<'CMD'
@echo off
start "" /wait C:\lab\bin\remedex.exe /SILENT /NOSILENTREBOOT /RESULTCODE /LOG=C:\LAB\E2E.LOG /EXCLUDE=C:\WINDOWS
echo exit code %ERRORLEVEL%
CMD
sed 's/$/\r/' -i run.cmd
echo "C:\\lab\\run.cmd (the Windows folder is excluded from the walk to keep the demo short;"
echo "the dropped files in it are removed all the same):"
sed 's/\r$//; s/^/  /' run.cmd
# cmd ends with the errorlevel, which the shell sees modulo 256: read the echo.
result=$(wine cmd /c 'C:\lab\run.cmd' | tr -d '\r') || true
case ${result#exit code } in
  0) meaning="nothing found, or everything removed" ;;
  3010) meaning="removed; a restart finishes the job" ;;
  1641) meaning="removed; the tool started the restart" ;;
  1) meaning="infected files remain" ;;
  *) meaning="unexpected" ;;
esac
echo "$result: $meaning"
echo "----- C:\\LAB\\E2E.LOG (the command line is upper-cased, so is the log's name) -----"
tr -d '\r' < E2E.LOG
echo "-----"

step "3. After the run"
wine 'C:\lab\bin\lab_infection.exe' show > registry.txt & registry=$!
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Check' > check.txt & check=$!
for _ in $(seq 1 100); do kill -0 "$viral" 2>/dev/null || break; sleep 0.1; done
echo "viral process: $(running "$viral"); decoy process: $(running "$decoy")"
wait "$registry"
echo "Registry values now:"
tr -d '\r' < registry.txt
echo "Every planted file checked against the log (deleted, scheduled, untouched):"
if wait "$check"; then
  echo "  as expected"
else
  tr -d '\r' < check.txt; echo "  MISMATCH"; exit 1
fi
echo "e2e\\held-read.bin before the restart: $([ -e e2e/held-read.bin ] && echo present || echo gone)"

step "4. The simulated restart (wineboot -r carries out the scheduled deletions)"
wineserver -k  # the power goes: every process of the machine ends
wineboot -r; wineserver -w
echo "e2e\\held-read.bin after the restart: $([ -e e2e/held-read.bin ] && echo present || echo gone)"
[ -e e2e/held-read.bin ] && { echo "the scheduled file survived the restart"; exit 1; }
echo "Decoys and the file nobody could open, compared with their fingerprints:"
(cd e2e && sha256sum -c "$build/lab/demo-decoys.sha256" | sed 's/^/  /')
echo
echo "Demo finished in $(( $(date +%s) - started )) s."
