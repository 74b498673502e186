#!/usr/bin/env bash
# Fails when a C++ source of the project differs from the project's clang-format style.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests fuzz -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run -Werror
