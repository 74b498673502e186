#!/usr/bin/env bash
# Runs one Windows test program in a fresh lab prefix copied from the template,
# and removes the prefix afterwards.
# Usage: run-test.sh [--version V] [--xvfb] [--script FILE] [--artifacts DIR] PROGRAM.exe [ARGS...]
#   --version V      Windows version the prefix reports (win95 ... win2003)
#   --xvfb           draw on a private X server instead of the null driver
#   --script FILE    run a shell script instead of PROGRAM directly; it gets
#                    WINEPREFIX, LAB_PREFIX, LAB_BIN (the unix folder of C:\lab\bin)
#                    and LAB_CALLER_DIR (the folder run-test.sh was started in,
#                    against which the script resolves relative paths)
#   --artifacts DIR  empty DIR first, and afterwards copy into it what the run
#                    left in C:\lab\artifacts
# Environment: LAB_TEMPLATE (template prefix), LAB_PROGRAMS (folders whose
# programs are copied to C:\lab\bin; colon-separated), LAB_KEEP=1 keeps the prefix.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lab.sh"

version=""; xvfb=0; script=""; artifacts=""
while [ $# -gt 0 ]; do
  case $1 in
    --version) version=$2; shift 2 ;;
    --xvfb) xvfb=1; shift ;;
    --script) script=$(realpath -m "$2"); shift 2 ;;
    --artifacts) artifacts=$(realpath -m "$2"); shift 2 ;;
    *) break ;;
  esac
done
# Paths are resolved here: the run happens inside the prefix's C:\lab.
program=$(realpath -m "$1"); shift

: "${LAB_TEMPLATE:?LAB_TEMPLATE must name the template prefix}"
work=$(mktemp -d /tmp/remedex-lab.XXXXXX)
prefix="$work/prefix"
xpid=""
cleanup() {
  lab_stop "$prefix"
  if [ -n "$artifacts" ] && [ -d "$prefix/drive_c/lab/artifacts" ]; then
    cp -a "$prefix/drive_c/lab/artifacts/." "$artifacts/"
  fi
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  if [ "${LAB_KEEP:-0}" = 1 ]; then echo "lab prefix kept in $prefix" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

graphics=null
if [ "$xvfb" = 1 ]; then
  graphics=x11
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    export DISPLAY=":$n"
    break
  done
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
else
  unset DISPLAY
fi

if [ -n "$artifacts" ]; then rm -rf "$artifacts"; mkdir -p "$artifacts"; fi
lab_new_prefix "$LAB_TEMPLATE" "$prefix" "$version" "$graphics"
IFS=: read -r -a folders <<< "${LAB_PROGRAMS:-$(dirname "$program")}"
lab_copy_programs "$prefix" "${folders[@]}" "$(dirname "$program")"

export WINEPREFIX="$prefix" WINEDEBUG=${WINEDEBUG:--all} LAB_PREFIX="$prefix" LAB_BIN="$prefix/drive_c/lab/bin"
export LAB_CALLER_DIR=$PWD
cd "$prefix/drive_c/lab"
if [ -n "$script" ]; then
  bash "$script" "$program" "$@"
else
  wine "C:\\lab\\bin\\$(basename "$program")" "$@"
fi
