#!/usr/bin/env bash
# Makes 32-bit x86 Linux binaries (Wine's 32-bit loader) runnable on machines
# whose kernel cannot execute them, by registering a user-mode emulator.
set -euo pipefail

if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  exit 0
fi

emulator=/usr/local/lib/remedex-lab/qemu-i386
if [ ! -x "$emulator" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  if [ ! -f /etc/apt/sources.list.d/remedex-trixie.sources ]; then
    # The next release comes from the archive this machine already installs its
    # own release from (whatever mirror or proxy its package sources name).
    . /etc/os-release
    mirror=$(apt-get indextargets --no-release-info --format '$(RELEASE) $(REPO_URI)' \
               'Created-By: Packages' |
             awk -v release="$VERSION_CODENAME" '$1 == release { print $2; exit }')
    if [ -z "$mirror" ]; then
      echo "no package source for $VERSION_CODENAME is configured; cannot fetch the emulator" >&2
      exit 1
    fi
    cat > /etc/apt/sources.list.d/remedex-trixie.sources <<SRC
Types: deb
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    cat > /etc/apt/preferences.d/remedex-trixie <<'PIN'
Package: *
Pin: release n=trixie
Pin-Priority: 100
PIN
    apt-get update -qq
  fi
  (cd "$work" && apt-get download -qq -t trixie qemu-user)
  dpkg-deb -x "$work"/qemu-user_*.deb "$work/x"
  mkdir -p "$(dirname "$emulator")"
  install -m 0755 "$work/x/usr/bin/qemu-i386" "$emulator"
fi

binfmt=/proc/sys/fs/binfmt_misc
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
if [ -e "$binfmt/qemu-i386" ]; then
  echo -1 > "$binfmt/qemu-i386"
fi
printf '%s' ":qemu-i386:M::\\x7fELF\\x01\\x01\\x01\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x02\\x00\\x03\\x00:\\xff\\xff\\xff\\xff\\xff\\xfe\\xfe\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xff\\xfe\\xff\\xff\\xff:$emulator:F" > "$binfmt/register"
/usr/lib/wine/wine --version >/dev/null
