#!/usr/bin/env bash
# Prints the Debian packages that make the executable, one "package version" a
# line as dpkg-query reports them: the same commit built with these versions
# gives the same bytes.
set -uo pipefail
packages=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix gcc-mingw-w64-i686-posix-runtime
          gcc-mingw-w64-base binutils-mingw-w64-i686 mingw-w64-i686-dev mingw-w64-common
          libz-mingw-w64-dev cmake make python3)
for p in "${packages[@]}"; do
  version=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null)
  echo "$p ${version:-(not installed)}"
done
