#!/usr/bin/env bash
# Counts the system calls the drive walk makes per file: a remedex.exe runs
# silently in a winxp lab prefix under Wine's relay trace (kernel32, kernelbase
# and user32 only), once over the bare prefix and once over each extra tree of
# FILES files (small ones below every signature group's minimum size, and
# larger ones whose three windows are read); the difference per file, by call,
# is printed (calls that return into the tool's image only). Figures only.
# Usage: tools/walk-syscalls.sh REMEDEX.EXE [FILES]   (FILES: 200 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tools/lab/lab.sh"
exe=$(realpath "${1:?usage: walk-syscalls.sh REMEDEX.EXE [FILES]}")
files=${2:-200}
build=${BUILD:-$root/build}
work=$(mktemp -d /tmp/remedex-syscalls.XXXXXX)
cd "$work"
trap 'lab_stop "$work/prefix"; [ "${KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT

count_run() {  # count_run LABEL SIZE: relay counts of one run over FILES files of SIZE bytes
  local label=$1 size=$2 prefix=$work/prefix
  lab_stop "$prefix"
  rm -rf "$prefix"
  lab_new_prefix "$build/lab/template" "$prefix" winxp null
  export WINEPREFIX=$prefix WINEDEBUG=-all
  if [ "$size" -gt 0 ]; then
    mkdir -p "$prefix/drive_c/tree"
    head -c "$size" /dev/urandom >"$work/sample"
    for i in $(seq 1 "$files"); do cp "$work/sample" "$prefix/drive_c/tree/file$i.dat"; done
  fi
  cp "$exe" "$prefix/drive_c/remedex.exe"
  wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
    /d 'kernel32.*;kernelbase.*;user32.*' /f >/dev/null
  # The session's own programs are started untraced; only the tool is traced.
  WINEDEBUG=+pid,+relay wine 'C:\remedex.exe' /SILENT /NOSILENTREBOOT '/LOG=C:\remedex.log' 2>"$work/$label.trace" || true
  # Only the calls the tool makes itself: from its process (the one that walks
  # the folders; Wine may start programs of its own meanwhile), returning into
  # its image (loaded at 0x400000, well under 1 MB), not Wine's calls between
  # its own DLLs.
  local pid
  pid=$(grep -E '^[0-9a-f]+:[0-9a-f]+:Call [A-Za-z0-9]+\.FindNextFileA' "$work/$label.trace" |
    cut -d: -f1 | sort | uniq -c | sort -rn | awk 'NR == 1 {print $2}')
  grep -E "^$pid:.* ret=004[0-9a-f]{5}\$" "$work/$label.trace" | grep -oE 'Call [A-Za-z0-9_]+\.[A-Za-z0-9_]+' |
    cut -d' ' -f2 | sed 's/^[^.]*\.//' | sort | uniq -c | awk '{print $2, $1}' | sort >"$work/$label.counts"
}

count_run bare 0
count_run small 100
count_run large 70000
for label in small large; do
  echo "== per file, $label files ($files of them)"
  join -a1 -a2 -e0 -o 0,1.2,2.2 "$work/bare.counts" "$work/$label.counts" |
    awk -v n="$files" '{ d = ($3 - $2) / n; if (d >= 0.5) printf "%-28s %6.1f\n", $1, d }' | sort -k2 -nr
done
