#!/usr/bin/env bash
# Runs the small-disk case of engine_tests with the lab's Windows folder on a
# file system of 2 MiB: an overlay whose writable layer is a small tmpfs, so
# that the Windows folder (WININIT.INI, its Temp folder, the log written there)
# fills up while C:\ still reports plenty of room. The mounts live in a mount
# namespace of their own and go with it. Exits 77 (skipped) with the reason
# where the machine does not allow it.
set -u
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "mounting a file system needs root"
command -v unshare >/dev/null || skip "unshare is missing"
unshare -m --propagation private true 2>/dev/null || skip "no mount namespace allowed here"

small=$(mktemp -d /tmp/remedex-small-disk.XXXXXX)
windows="$WINEPREFIX/drive_c/windows"
unshare -m --propagation private bash -s "$small" "$windows" <<'INNER'
small=$1 windows=$2
mount -t tmpfs -o size=2m tmpfs "$small" || { echo "skipped: tmpfs cannot be mounted"; exit 77; }
mkdir "$small/upper" "$small/work"
mount -t overlay overlay -o "lowerdir=$windows,upperdir=$small/upper,workdir=$small/work" "$windows" ||
  { echo "skipped: no overlay file system here"; exit 77; }
output=$(LAB_SMALL_WINDOWS_FOLDER=1 wine 'C:\lab\bin\engine_tests.exe' \
  --gtest_filter='DiskFull.OnASmallFileSystemTheRunCanStillWriteAfterwards' 2>&1)
status=$?
printf '%s\n' "$output"
# The test skips itself when it does not see the small file system.
if printf '%s\n' "$output" | grep -q '\[  SKIPPED \]'; then status=1; fi
wineserver -k >/dev/null 2>&1
wineserver -w >/dev/null 2>&1
exit $status
INNER
status=$?
rmdir "$small" 2>/dev/null
exit $status
