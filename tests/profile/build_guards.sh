#!/usr/bin/env bash
# Two ways a build for another threat could mislead: a misspelt description
# path must be refused when the build folder is configured, and a description
# that is refused must leave no executable built from the one before (a script
# that misses the failure would ship the old threat's tool).
# Usage: build_guards.sh SOURCE-DIR CMAKE
set -uo pipefail
source=$1 cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A path that names no file.
if "$cmake" -S "$source" -B "$work/misspelt" -DBUILD_TESTING=OFF \
     -DREMEDEX_PROFILE="$source/profiles/mythraet.toml" >"$work/misspelt.log" 2>&1; then
  fail "a description path that names no file was accepted"
else
  # CMake wraps its messages.
  said=$(tr -s ' \n' '  ' <"$work/misspelt.log")
  if [[ $said != *"REMEDEX_PROFILE names $source/profiles/mythraet.toml, which is no file"* ]]; then
    fail "the misspelt path was refused, but not in so many words:"; cat "$work/misspelt.log"
  else
    echo "misspelt path: ${said#*CMake Error at }" | cut -c1-200
  fi
fi

# An executable from the last good description, then a refused edit of it.
description="$work/mythreat.toml"
cp "$source/tests/profile/mythreat.toml" "$description"
build="$work/build"
if ! "$cmake" -S "$source" -B "$build" -DBUILD_TESTING=OFF -DREMEDEX_PROFILE="$description" \
       >"$work/configure.log" 2>&1 ||
   ! "$cmake" --build "$build" --target remedex_profile_product >"$work/good.log" 2>&1; then
  fail "the good description could not be configured or compiled"; cat "$work/configure.log" "$work/good.log"
else
  exe="$build/bin/remedex.exe"
  mkdir -p "$(dirname "$exe")"
  echo "the tool built from the good description" >"$exe"
  sleep 1  # a newer time stamp than the compiled description's
  sed -i 's/windowLength = 128/windowLength = 5000/' "$description"
  if "$cmake" --build "$build" --target remedex_profile_product >"$work/refused.log" 2>&1; then
    fail "the refused description was compiled"
  elif [ -e "$exe" ]; then
    fail "$exe of the earlier description is still there after the refused build"
  else
    echo "refused description: $(grep 'mythreat.toml: ' "$work/refused.log" | head -n 1); no executable left"
  fi
fi
[ "$failures" -eq 0 ]
