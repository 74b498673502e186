#!/usr/bin/env bash
# Prints the names of the fuzz harnesses, one a line, as fuzz/harnesses.cmake lists them.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sed -n 's/^remedex_fuzz_harness(\([a-z0-9_]*\).*/\1/p' "$root/fuzz/harnesses.cmake"
