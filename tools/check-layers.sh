#!/usr/bin/env bash
# Fails when a subsystem includes a header of the application shell: subsystems
# depend only downward (run, profile, platform), never on src/app.
set -euo pipefail
cd "$(dirname "$0")/.."
if grep -rn --include='*.cpp' --include='*.h' '#include "app/' src | grep -v '^src/app/'; then
  echo "a subsystem must not include an app/ header" >&2
  exit 1
fi
