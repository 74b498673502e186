#!/usr/bin/env bash
# Creates the template Wine prefix that every lab prefix is copied from:
# 32-bit, drive C: only, plain user folders, null graphics driver.
# Usage: make-template.sh DIR
set -euo pipefail
dir=$1
tmp="$dir.building"
rm -rf "$tmp" "$dir"
mkdir -p "$(dirname "$dir")"
export WINEPREFIX="$tmp" WINEARCH=win32 WINEDEBUG=-all
unset DISPLAY
wineboot -i >/dev/null 2>&1
wineserver -w

# The walk must never leave the lab: no drive mapped to the Linux root, and no
# user folder that is a link into the Linux home.
rm -f "$tmp/dosdevices/z:"
find "$tmp/drive_c/users" -type l | while read -r link; do
  rm -f "$link"
  mkdir -p "$link"
done
mkdir -p "$tmp/drive_c/lab/bin"

# Debian's Wine looks for its own fonts in /usr/share/fonts, but the fonts-wine
# package puts them in /usr/share/wine/fonts, where neither Wine nor fontconfig
# looks; without Marlett the caption buttons show letters. Wine also loads the
# fonts of the Windows folder, so the prefix gets its own copies.
cp /usr/share/wine/fonts/* "$tmp/drive_c/windows/Fonts/"

cat >> "$tmp/user.reg" <<'REG'

[Software\\Wine\\Drivers] 0
"Graphics"="null"
REG

# A program that faults with no handler of its own ends at once, with the
# fault's code as its exit code. Wine's default debugger cannot attach under the
# emulator: it waits until the test's time-out, which leaves the prefix's
# processes running. A debugger that cannot start ends the program instead.
cat >> "$tmp/system.reg" <<'REG'

[Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug] 0
"Auto"="1"
"Debugger"="no-debugger-in-the-lab"
REG
mv "$tmp" "$dir"
