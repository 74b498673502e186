#!/usr/bin/env bash
# A removal run in a fresh lab prefix: plants the lab infection, runs
# remedex.exe silently and prints its log. Usage: demo.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab/lab.sh"

prefix="$build/lab/demo"
lab_stop "$prefix"
lab_new_prefix "$build/lab/template" "$prefix" winxp null
lab_copy_programs "$prefix" "$build/bin"
export WINEPREFIX="$prefix" WINEDEBUG=-all
unset DISPLAY

if [ -x "$here/lab/plant-infection.sh" ]; then
  "$here/lab/plant-infection.sh" "$prefix" "$build"
fi

echo "Running: remedex.exe /SILENT /NOSILENTREBOOT /LOG=C:\\LAB\\REMEDEX.LOG"
(cd "$prefix/drive_c/lab" && wine 'C:\lab\bin\remedex.exe' /SILENT /NOSILENTREBOOT '/LOG=C:\LAB\REMEDEX.LOG')
echo "exit code: $?"
echo "----- C:\\LAB\\REMEDEX.LOG (the command line is upper-cased) -----"
tr -d '\r' < "$prefix/drive_c/lab/REMEDEX.LOG"
lab_stop "$prefix"
