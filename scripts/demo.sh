#!/usr/bin/env bash
# Builds the package and runs the demonstration in examples/.
source "$(dirname "$0")/env.sh"
install_package -Cbuild-dir=build/release
for example in examples/*.py; do
    echo "== $example"
    python "$example"
done
