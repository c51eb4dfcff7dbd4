#!/usr/bin/env bash
# Runs the suites against a build with sanitizers: address+undefined (default) or thread.
#   scripts/sanitize.sh [address|thread] [pytest arguments...]
source "$(dirname "$0")/env.sh"
kind="${1:-address}"
[ $# -gt 0 ] && shift
case "$kind" in
    address) option=TARNWICK_SANITIZE; runtime=libasan.so
             export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
             export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ;;
    thread)  option=TARNWICK_TSAN; runtime=libtsan.so
             export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0" ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
esac
BUILD_DIR="build/$kind"
install_package -Cbuild-dir="$BUILD_DIR" -Ccmake.build-type=RelWithDebInfo \
    -Ccmake.define.$option=ON -Ccmake.define.TARNWICK_DEV_TARGETS=ON
ctest --test-dir "$BUILD_DIR" --output-on-failure
relaxed=$(ls "$BUILD_DIR"/relaxed/_avx10_256*.so)
status=0
# The C++ runtime is preloaded with the sanitizer: the interpreter does not link it, and
# the sanitizer's exception interceptor needs the real __cxa_throw when it starts.
preload="$(g++ -print-file-name=$runtime) $(g++ -print-file-name=libstdc++.so)"
LD_PRELOAD="$preload" TARNWICK_RELAXED_AVX10="$relaxed" \
    python -m pytest -q -p no:cacheprovider "$@" || status=$?
# A selection that matches no test (say -k nothing, to run only the native suite) is fine.
[ "$status" -eq 5 ] && status=0
# Leave the venv with a normal build installed.
install_package -Cbuild-dir=build/dev -Ccmake.define.TARNWICK_DEV_TARGETS=ON
exit $status
