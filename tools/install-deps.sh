#!/usr/bin/env bash
# Installs what the build and the Wine lab need on a Debian 12 machine (run as root).
# Idempotent: packages already present are not fetched again.
set -euo pipefail

# libz-mingw-w64-dev: zlib for the definitions archive; zip: test archives;
# clang and zlib1g-dev: the native build of the ZIP reader's core; ccache: the
# test of the README's commands takes the product's objects from the clean build.
packages=(cmake make g++-mingw-w64-i686-posix mingw-w64-tools wine wine32 wine64
          xvfb xdotool imagemagick python3 googletest clang-format
          python3-pytest g++ libz-mingw-w64-dev zip clang zlib1g-dev chromium fonts-wine
          libclang-rt-14-dev ccache)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt_updated=0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ] || [ "${apt_updated:-1}" = 0 ]; then
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

# Some virtual machines cannot execute 32-bit x86 code at all (no compatibility
# code segment). Wine's 32-bit loader then fails with "Exec format error"; run it
# under a user-mode emulator instead. Debian 12's emulator is too old for Wine
# (it ignores MAP_FIXED_NOREPLACE, which makes every Wine start take a minute),
# so the one from the next Debian release is used; it is a static binary.
"$(dirname "$0")/lab/enable-i386-emulation.sh"
