#!/usr/bin/env bash
# The main dialog drawn for real on an X server: caption with its buttons'
# glyphs, banner, status line and buttons. Cancel before Start ends the
# program; a click on Start on an infected machine shows the walk's paths in
# the status line, then the found report and the closing note.
# Leaves screenshots in $LAB_ARTIFACTS (docs/main-window-walk.png and
# docs/final-report.png are walk.png and report-found.png).
set -euo pipefail
caption="Morvanta Trojan.Drevok Remedex 1.0.0"
artifacts=${LAB_ARTIFACTS:-$LAB_PREFIX/..}
mkdir -p "$artifacts"
export LABCTL_DESKTOP=lab
labctl() { wine 'C:\lab\bin\labctl.exe' "$@" 2>/dev/null | tr -d '\r'; }
shot() { import -window root -crop 640x400+0+0 "$artifacts/$1"; }

# Wine draws the caption buttons with Marlett; without it they show letters.
labctl font Marlett || { echo "Wine has no Marlett font"; exit 1; }

# Wine's own virtual desktop draws captions and frames without a window manager.
start_remedex() {
  wine explorer /desktop=lab,640x400 'C:\lab\bin\remedex.exe' >/dev/null 2>&1 &
  labctl wait "$caption" >/dev/null || { echo "the main dialog did not appear"; exit 1; }
  desktop=$(xdotool search --name "lab - Wine desktop" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$desktop")"
  desktop_x=$X desktop_y=$Y
}

click_control() {  # click the middle of control $1 of the main dialog
  read -r left top right bottom < <(labctl rect "$caption" "$1")
  xdotool mousemove $((desktop_x + (left + right) / 2)) $((desktop_y + (top + bottom) / 2)) click 1
}

start_remedex
sleep 2
shot main-window.png
# The banner, status text and buttons are part of the dialog's client area.
for id in 1000 1001 2 1002; do
  labctl rect "$caption" "$id" >/dev/null || { echo "control $id is missing"; exit 1; }
done
click_control 2
labctl gone "$caption" || { echo "Cancel before Start did not end the program"; exit 1; }
wineserver -w

# An infected machine: infected files in all three signature windows, decoys
# and the dropped files.
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabEndToEnd.Plant' >/dev/null
# The status line shows a path a few times a second, not per file: clean files
# make the walk last, and Start is clicked only once labctl says it watches the
# status line (its own start can take longer than a short walk).
mkdir -p "$LAB_PREFIX/drive_c/lab/padding"
(cd "$LAB_PREFIX/drive_c/lab/padding" && seq -f 'clean%g.txt' 1 5000 | xargs touch)
start_remedex
watching="$LAB_PREFIX/drive_c/lab/watching"
rm -f "$watching"
labctl text "$caption" 1001 'C:\' 'C:\lab\watching' >/dev/null &
watch=$!
for _ in $(seq 1 3000); do
  [ -e "$watching" ] && break
  kill -0 "$watch" 2>/dev/null || break
  sleep 0.1
done
[ -e "$watching" ] || { echo "labctl did not start watching the status line"; exit 1; }
click_control 1000
wait "$watch" || { echo "no path in the status line during the walk"; exit 1; }
shot walk.png
report=$(labctl box "$caption") || { echo "no final report box after the walk"; exit 1; }
shot report-found.png
case $report in
  "Trojan.Drevok has been successfully removed"$'\n'"from your computer!"$'\n'*) ;;
  *) echo "unexpected report: $report"; exit 1 ;;
esac
labctl press "$caption" 1 >/dev/null
# A run that found the threat closes with the note, captioned with the program's name.
labctl box remedex >/dev/null || { echo "no closing note"; exit 1; }
labctl press remedex 1 >/dev/null
labctl gone "$caption" || { echo "the program did not end"; exit 1; }
echo "main window test passed"
