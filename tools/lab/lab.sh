# Shell functions of the Wine lab, sourced by the lab scripts.

# lab_new_prefix TEMPLATE DEST VERSION GRAPHICS
#   Copies the template to DEST and selects the Windows version (win95, win98,
#   winme, nt40, win2k, winxp, win2003, or "" for Wine's default) and the
#   graphics driver ("null" for headless runs, "x11" to draw on $DISPLAY).
#   No wineserver may run for DEST while the registry files are edited.
lab_new_prefix() {
  local template=$1 dest=$2 version=$3 graphics=$4
  rm -rf "$dest"
  cp -a "$template" "$dest"
  if [ -n "$version" ]; then
    printf '\n[Software\\\\Wine] 0\n"Version"="%s"\n' "$version" >> "$dest/user.reg"
  fi
  if [ "$graphics" != null ]; then
    printf '\n[Software\\\\Wine\\\\Drivers] 0\n"Graphics"="%s"\n' "$graphics" >> "$dest/user.reg"
  fi
}

# lab_copy_programs DEST DIR...: puts the programs and libraries of DIRs into C:\lab\bin.
lab_copy_programs() {
  local dest=$1; shift
  local d
  for d in "$@"; do
    find "$d" -maxdepth 1 -type f \( -iname '*.exe' -o -iname '*.dll' \) -exec cp {} "$dest/drive_c/lab/bin/" \;
  done
}

# lab_stop DEST: ends every Wine process of the prefix.
lab_stop() {
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w >/dev/null 2>&1 || true
}

# lab_demo_prefix BUILD NAME: a fresh headless Windows XP prefix BUILD/lab/NAME
#   with the build's programs, made the current WINEPREFIX; sets `prefix`, `lab`
#   (its C:\lab) and the array `pids`, whose background programs are ended with
#   the prefix's Wine when the script exits.
lab_demo_prefix() {
  prefix="$1/lab/$2"
  lab="$prefix/drive_c/lab"
  lab_stop "$prefix"
  lab_new_prefix "$1/lab/template" "$prefix" winxp null
  lab_copy_programs "$prefix" "$1/bin"
  export WINEPREFIX="$prefix" WINEDEBUG=-all
  unset DISPLAY
  pids=()
  trap lab_demo_finish EXIT
}

lab_demo_finish() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  lab_stop "$prefix"
}
