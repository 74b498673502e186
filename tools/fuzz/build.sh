#!/usr/bin/env bash
# Builds the native fuzz harnesses (fuzz/) with clang into BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: build.sh BUILD_DIR}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
# Inside the main build the calling make's jobs already fill the machine, and its
# job server does not reach this command: one job, without the calling make's flags.
if [ -n "${MAKEFLAGS:-}" ]; then
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build "$build" -j1
else
  cmake --build "$build" -j"${JOBS:-2}"
fi
