#!/usr/bin/env bash
# The main dialog drawn for real on an X server: caption, banner, status line and
# buttons; a click on Start runs the removal and shows the final report box; a
# click on Cancel before Start ends the program. Leaves screenshots in $LAB_ARTIFACTS.
set -euo pipefail
caption="Morvanta Trojan.Drevok Remedex 1.0.0"
artifacts=${LAB_ARTIFACTS:-$LAB_PREFIX/..}
mkdir -p "$artifacts"
export LABCTL_DESKTOP=lab
labctl() { wine 'C:\lab\bin\labctl.exe' "$@" 2>/dev/null | tr -d '\r'; }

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
import -window root -crop 640x400+0+0 "$artifacts/main-window.png"
# The banner, status text and buttons are part of the dialog's client area.
for id in 1000 1001 2 1002; do
  labctl rect "$caption" "$id" >/dev/null || { echo "control $id is missing"; exit 1; }
done

click_control 1000
report=$(labctl box "$caption") || { echo "no final report box after Start"; exit 1; }
import -window root -crop 640x400+0+0 "$artifacts/final-report.png"
[ "$report" = "Trojan.Drevok has not been found on your computer." ] ||
  { echo "unexpected report: $report"; exit 1; }
labctl press "$caption" 1 >/dev/null
wineserver -w

start_remedex
click_control 2
labctl gone "$caption" || { echo "Cancel before Start did not end the program"; exit 1; }
echo "main window test passed"
