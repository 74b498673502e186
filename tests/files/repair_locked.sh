#!/usr/bin/env bash
# A file that can be rewritten but not deleted: its folder is made immutable.
set -u
locked="$LAB_PREFIX/drive_c/lab/locked"
mkdir -p "$locked"
printf 'head[[BEGINtail' > "$locked/target.bin"
chattr +i "$locked" || { echo "chattr is not available here"; exit 1; }
trap 'chattr -i "$locked"' EXIT
wine 'C:\lab\bin\files_lab.exe' --gtest_filter='LabRepair.*'
status=$?
[ -f "$locked/target.bin" ] || { echo "the infected file vanished"; exit 1; }
exit $status
