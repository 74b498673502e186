#!/usr/bin/env bash
# Proves a build of the tool for a threat in a fresh Wine lab prefix: builds
# what the lab needs in the build folder (the tool, the template prefix and the
# stand-in programs), then runs verify-threat-in-lab.sh over the threat's
# planted infection next to the infections of the other threats named.
#   verify-threat.sh BUILD-FOLDER DESCRIPTION [OTHER_DESCRIPTION...]
# BUILD-FOLDER is configured for DESCRIPTION (cmake -DREMEDEX_PROFILE=...) with
# the tests on (the default), since the stand-ins are test programs.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "verify-threat.sh: $*" >&2; exit 1; }

[ $# -ge 2 ] || say "usage: verify-threat.sh BUILD-FOLDER DESCRIPTION [OTHER_DESCRIPTION...]"
build=$1
description=$2
shift 2
for file in "$description" "$@"; do
  [ -f "$file" ] || say "the description $file does not exist."
done
command -v wine >/dev/null && command -v cmake >/dev/null ||
  say "Wine or CMake is missing: install the toolchain and the lab first (make deps, as root)."
cache="$build/CMakeCache.txt"
[ -f "$cache" ] ||
  say "$build is not a configured build folder: configure it first (cmake -S . -B $build -DREMEDEX_PROFILE=$(realpath -m "$description"))."
grep -q '^BUILD_TESTING:BOOL=ON$' "$cache" ||
  say "$build was configured with BUILD_TESTING=OFF, but the lab's stand-in programs are built with the tests: configure it again with -DBUILD_TESTING=ON."
built_for=$(sed -n 's/^REMEDEX_PROFILE:[A-Z]*=//p' "$cache")
[ "$(realpath -m "$built_for")" = "$(realpath -m "$description")" ] ||
  say "$build is built for $built_for, not $description: configure it with -DREMEDEX_PROFILE=$(realpath -m "$description")."

# The tool as the description now stands, and the lab; a refused description
# stops here with the compiler's own lines.
echo "building the tool and the lab in $build (the first time takes some minutes)"
cmake --build "$build" -j"${JOBS:-2}" --target remedex threat_lab >"$build/verify-threat.log" 2>&1 || {
  grep -E '\.toml: |error' "$build/verify-threat.log" | head -n 20
  say "the build of $build failed (whole output: $build/verify-threat.log)."
}

build=$(realpath "$build")
others=()
for other in "$@"; do others+=("$(realpath "$other")"); done
LAB_TEMPLATE="$build/lab/template" LAB_PROGRAMS="$build/tests/bin" \
  exec "$here/run-test.sh" --version winxp --script "$here/verify-threat-in-lab.sh" \
  "$build/bin/remedex.exe" "$(realpath "$description")" "${others[@]}"
