#!/usr/bin/env bash
# Builds and runs the walk benchmark in a fresh winxp lab prefix. It prints, for
# each tree size, the time per file of the walk and of a minimal walker that only
# lists, opens and reads the three signature windows, then remedex.exe's size and
# its peak private memory over a silent run. Figures only: nothing is asserted.
# Usage: tools/walk-benchmark.sh [BUILD-DIR] [FILES ...]   (sizes 10000 50000 200000)
set -euo pipefail
if [ -n "${LAB_PREFIX:-}" ]; then
  # Inside the lab (run-test.sh --script): the program path comes first.
  shift
  exec wine 'C:\lab\bin\walk_benchmark.exe' "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j2 --target remedex walk_benchmark lab_template >/dev/null
build=$(cd "$build" && pwd)
export LAB_TEMPLATE=$build/lab/template LAB_PROGRAMS=$build/tests/bin:$build/bin
exec "$root/tools/lab/run-test.sh" --version winxp --script "$root/tools/walk-benchmark.sh" \
  "$build/tests/bin/walk_benchmark.exe" "$@"
