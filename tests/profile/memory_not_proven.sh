#!/usr/bin/env bash
# A description whose memory signature lies where no lab process can hold it
# (the first 64 KiB, which Windows never hands out) is not verified: the lab
# step says "memory signature not proven", runs nothing and fails.
# Usage: memory_not_proven.sh RUN-TEST PROGRAM SOURCE-DIR  (LAB_TEMPLATE, LAB_PROGRAMS set)
set -uo pipefail
run_test=$1 program=$2 source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/address = 0x00520000/address = 0x00001000/' "$source/tests/profile/mythreat.toml" \
  >"$work/unreachable.toml"
"$run_test" --version winxp --script "$source/tools/lab/verify-threat-in-lab.sh" "$program" \
  "$work/unreachable.toml" >"$work/out.log" 2>&1
status=$?
cat "$work/out.log"
expected="memory signature not proven: unreachable-g1-first.exe: no page can be allocated at 0x00001000"
if [ $status -eq 0 ]; then
  echo "FAIL: the verify step passed"; exit 1
elif ! grep -q "^$expected" "$work/out.log"; then
  echo "FAIL: no line \"$expected ...\""; exit 1
elif grep -q "silent run took" "$work/out.log"; then
  echo "FAIL: the tool was run although nothing could be proven"; exit 1
fi
echo "not proven, and said so"
