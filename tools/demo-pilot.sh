#!/usr/bin/env bash
# A safe roll-out on one lab machine: plants the lab infection, runs a pilot
# (/DETECTONLY: everything found, nothing changed), then the removal with a
# quarantine, then a restore that puts every original back. Usage:
# demo-pilot.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab/lab.sh"

lab_demo_prefix "$build" demo-pilot
step() { printf '\n== %s ==\n' "$1"; }
fingerprints() { (cd "$lab/e2e" && find . -type f | sort | xargs -d '\n' sha256sum); }
# run_tool OPTIONS EXPECTED MEANING: the tool through cmd, which ends with the
# errorlevel (the shell would see it modulo 256: the script echoes it); the demo
# stops when the code is not the one expected.
run_tool() {
  printf '@echo off\r\nstart "" /wait C:\\lab\\bin\\remedex.exe %s\r\necho exit code %%ERRORLEVEL%%\r\n' "$1" \
    > "$lab/run.cmd"
  echo "remedex.exe $1"
  local code
  code=$(wine cmd /c 'C:\lab\run.cmd' | tr -d '\r' | sed -n 's/^exit code //p' || true)
  if [ "$code" != "$2" ]; then
    echo "exit code ${code:-(none)}, not $2 ($3)"
    exit 1
  fi
  echo "exit code $code ($3)"
}
show_log() {
  echo "----- $1 -----"
  tr -d '\r' < "$lab/$1"
  echo "-----"
}

step "1. The infection (a Windows XP lab prefix)"
cp "$build"/tests/bin/file_holder.exe "$lab/bin/"
cd "$lab"
"$here/lab/plant-infection.sh" "$prefix" "$build" > /dev/null
wine 'C:\lab\bin\file_holder.exe' read 'C:\lab\e2e\held-read.bin' 'C:\lab\read.ready' & reader=$!
pids+=("$reader")
for _ in $(seq 1 3000); do [ -e read.ready ] && break; sleep 0.1; done
echo "The demo's infection: infected files and decoys in C:\\lab\\e2e (held-read.bin in use),"
echo "three dropped files in C:\\windows, and the registry values the threat changes."
fingerprints > "$build/lab/pilot-before.sha256"

step "2. The pilot: a detection-only run"
run_tool '/SILENT /DETECTONLY /RESULTCODE /LOG=C:\LAB\PILOT.LOG /EXCLUDE=C:\WINDOWS' 2 \
  "found, nothing changed"
show_log PILOT.LOG
fingerprints > "$build/lab/pilot-after.sha256"
if cmp -s "$build/lab/pilot-before.sha256" "$build/lab/pilot-after.sha256"; then
  echo "Every file in C:\\lab\\e2e is byte for byte as it was."
else
  echo "A file changed in the pilot:"; diff "$build/lab/pilot-before.sha256" "$build/lab/pilot-after.sha256"
  exit 1
fi

step "3. The removal, keeping every original in a quarantine"
run_tool '/SILENT /NOSILENTREBOOT /RESULTCODE /QUARANTINE=C:\LAB\Q /LOG=C:\LAB\E2E.LOG /EXCLUDE=C:\WINDOWS' \
  3010 "removed, the file in use goes at the restart"
grep -a -e 'quarantine' -e 'deleted' E2E.LOG | tr -d '\r' | head -8
echo "... (the whole log is C:\\lab\\E2E.LOG)"
echo "The quarantine C:\\lab\\Q:"
ls "$lab/Q" | sed 's/^/  /' | head -25

step "4. The restore: every original back"
run_tool '/SILENT /RESULTCODE /RESTORE=C:\LAB\Q /LOG=C:\LAB\RESTORE.LOG' 0 "every item put back"
show_log RESTORE.LOG
fingerprints > "$build/lab/pilot-restored.sha256"
if cmp -s "$build/lab/pilot-before.sha256" "$build/lab/pilot-restored.sha256"; then
  echo "Every file in C:\\lab\\e2e is back byte for byte."
else
  echo "A file differs after the restore:"
  diff "$build/lab/pilot-before.sha256" "$build/lab/pilot-restored.sha256"
  exit 1
fi
