#!/usr/bin/env bash
# Checks the C++ formatting, builds the package with its development targets and runs the
# native and Python suites.
source "$(dirname "$0")/env.sh"
"$ROOT/scripts/format.sh" --check
BUILD_DIR=build/dev
install_package -Cbuild-dir="$BUILD_DIR" -Ccmake.define.TARNWICK_DEV_TARGETS=ON
ctest --test-dir "$BUILD_DIR" --output-on-failure
relaxed=$(ls "$BUILD_DIR"/relaxed/_avx10_256*.so)
TARNWICK_RELAXED_AVX10="$relaxed" python -m pytest -q "$@"
