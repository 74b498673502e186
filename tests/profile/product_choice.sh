#!/usr/bin/env bash
# The product is built for the description REMEDEX_PROFILE names, whatever its
# file is called and alongside the test build's own threats: each build,
# configured with testing on, compiles the product strings of that description.
# Usage: product_choice.sh SOURCE-DIR CMAKE PYTHON
set -euo pipefail
source=$1 cmake=$2 python=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
cp "$source/profiles/ostrivane.toml" "$work/elsewhere/drevok.toml"

product_name() {
  "$python" -c 'import sys, tomllib; print(tomllib.load(open(sys.argv[1], "rb"))["product"]["name"])' "$1"
}

failures=0
check() {  # check LABEL DESCRIPTION LIBRARY EXPECTED-DESCRIPTION
  local label=$1 description=$2 library=$3 expected=$4 build=$work/build-$1
  if ! "$cmake" -S "$source" -B "$build" -DREMEDEX_PROFILE="$description" >"$build.log" 2>&1 ||
     ! "$cmake" --build "$build" --target "remedex_profile_$library" >>"$build.log" 2>&1; then
    echo "$label: the build could not be configured or the description not compiled"
    cat "$build.log"
    failures=$((failures + 1))
    return
  fi
  local want got
  want="#define REMEDEX_PRODUCT_NAME \"$(product_name "$expected")\""
  got=$(grep '^#define REMEDEX_PRODUCT_NAME ' "$build/src/profiles/$library/ProductStrings.h" || true)
  if [ "$got" != "$want" ]; then
    echo "$label: expected $want, got ${got:-nothing}"
    failures=$((failures + 1))
  else
    echo "$label: $got"
  fi
}

check default "$source/profiles/drevok.toml" drevok "$source/profiles/drevok.toml"
check another-file-named-drevok "$work/elsewhere/drevok.toml" product "$work/elsewhere/drevok.toml"
check a-threat-the-tests-also-build "$source/profiles/ostrivane.toml" product \
  "$source/profiles/ostrivane.toml"
[ "$failures" -eq 0 ]
