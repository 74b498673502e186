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
