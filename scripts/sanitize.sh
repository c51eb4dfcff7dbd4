#!/usr/bin/env bash
# Runs the suites against a build with sanitizers: address+undefined (default) or thread.
#   scripts/sanitize.sh [address|thread] [pytest arguments...]
source "$(dirname "$0")/env.sh"
kind="${1:-address}"
[ $# -gt 0 ] && shift
case "$kind" in
    address) option=TARNWICK_SANITIZE; runtime=libasan.so
             # Leaks are reported at exit. The interpreter allocates with malloc, so that the
             # leak checker sees every Python object and the pointers inside it.
             export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
             export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
             export PYTHONMALLOC=malloc
             # The Python suite only: what the interpreter and NumPy leave behind at exit.
             suite_env=("LSAN_OPTIONS=suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0") ;;
    thread)  option=TARNWICK_TSAN; runtime=libtsan.so
             export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0"
             suite_env=() ;;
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
env "${suite_env[@]}" LD_PRELOAD="$preload" TARNWICK_RELAXED_AVX10="$relaxed" \
    python -m pytest -q -p no:cacheprovider "$@" || status=$?
# A selection that matches no test (say -k nothing, to run only the native suite) is fine.
[ "$status" -eq 5 ] && status=0
# Leave the venv with a normal build installed.
install_package -Cbuild-dir=build/dev -Ccmake.define.TARNWICK_DEV_TARGETS=ON
exit $status
