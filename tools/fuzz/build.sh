#!/usr/bin/env bash
# Builds the native fuzz harnesses (fuzz/) with clang into BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: build.sh BUILD_DIR}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
fi
# Inside make, the jobserver of the calling make decides the parallelism.
if [ -n "${MAKEFLAGS:-}" ]; then
  cmake --build "$build"
else
  cmake --build "$build" -j"${JOBS:-2}"
fi
