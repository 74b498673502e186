#!/usr/bin/env bash
# Maps D: to G: as fixed, CD-ROM, network and removable drives, then walks them;
# then walks a folder named "..." (entered through its short name).
set -u
find "$LAB_PREFIX/drive_c" -type l | while read -r link; do rm -f "$link"; mkdir -p "$link"; done
types=(d:hd e:cdrom f:network g:floppy)
for entry in "${types[@]}"; do
  letter=${entry%%:*}
  mkdir -p "$LAB_PREFIX/drives/$letter"
  ln -sfn "../drives/$letter" "$LAB_PREFIX/dosdevices/$letter:"
  wine reg add 'HKLM\Software\Wine\Drives' /v "$letter:" /d "${entry#*:}" /f >/dev/null
done
wineserver -k; wineserver -w
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDrives.*'
status=$?
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDots.Plant' || exit 1
mv "$LAB_PREFIX/drive_c/lab/dots/three" "$LAB_PREFIX/drive_c/lab/dots/..."
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabDots.AThreeDot*' || exit 1
exit $status
