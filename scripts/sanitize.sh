#!/usr/bin/env bash
# Runs the suites against a build with sanitizers: address+undefined (default) or thread.
#   scripts/sanitize.sh [address|thread] [pytest arguments...]
source "$(dirname "$0")/env.sh"
kind="${1:-address}"
[ $# -gt 0 ] && shift
pytest_args=("$@")
BUILD_DIR="build/$kind"
# Sanitizer reports of the Python suite go to files here: pytest captures file descriptor 2
# during each test, and tests read the stderr of their subprocesses, so a report written there
# could be lost. They are printed after the suite.
REPORTS="$ROOT/$BUILD_DIR/reports"
case "$kind" in
    address) option=TARNWICK_SANITIZE; runtime=libasan.so
             # Leaks are reported at exit. The interpreter allocates with malloc, so that the
             # leak checker sees every Python object and the pointers inside it.
             export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
             export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
             export PYTHONMALLOC=malloc
             # The Python suite's leaks are looked for in a pass of their own, below.
             suite_env=("ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0:log_path=$REPORTS/asan") ;;
    thread)  option=TARNWICK_TSAN; runtime=libtsan.so
             export TSAN_OPTIONS="halt_on_error=1:report_signal_unsafe=0"
             suite_env=("TSAN_OPTIONS=$TSAN_OPTIONS:log_path=$REPORTS/tsan") ;;
    *) echo "unknown sanitizer: $kind" >&2; exit 2 ;;
esac

# Leave the venv with a normal build installed however the script ends, keeping its status.
normal_build_installed=0
install_normal_build() {
    install_package -Cbuild-dir=build/dev -Ccmake.define.TARNWICK_DEV_TARGETS=ON
    normal_build_installed=1
}
finish() {
    local status=$?
    if [ "$normal_build_installed" = 0 ]; then
        install_normal_build || [ "$status" -ne 0 ] || status=1
    fi
    exit "$status"
}
trap finish EXIT

# Runs the Python suite with the given environment assignments, then prints the sanitizer
# reports it left; any report fails the run.
pytest_command=(python -m pytest)
python_suite() {
    local status=0 report
    rm -rf "$REPORTS"
    mkdir -p "$REPORTS"
    env "$@" "${pytest_command[@]}" -q -p no:cacheprovider "${pytest_args[@]}" || status=$?
    # A selection that matches no test (say -k nothing, to run only the native suite) is fine.
    [ "$status" -eq 5 ] && status=0
    for report in "$REPORTS"/*; do
        [ -e "$report" ] || continue
        echo "== sanitizer report $report" >&2
        cat "$report" >&2
        [ "$status" -ne 0 ] || status=1
    done
    return "$status"
}

install_package -Cbuild-dir="$BUILD_DIR" -Ccmake.build-type=RelWithDebInfo \
    -Ccmake.define.$option=ON -Ccmake.define.TARNWICK_DEV_TARGETS=ON
ctest --test-dir "$BUILD_DIR" --output-on-failure
relaxed=$(ls "$BUILD_DIR"/relaxed/_avx10_256*.so)
status=0
# The C++ runtime is preloaded with the sanitizer: the interpreter does not link it, and
# the sanitizer's exception interceptor needs the real __cxa_throw when it starts.
preload="$(g++ -print-file-name=$runtime) $(g++ -print-file-name=libstdc++.so)"
python_suite "${suite_env[@]}" LD_PRELOAD="$preload" TARNWICK_RELAXED_AVX10="$relaxed" ||
    status=$?
install_normal_build

# The leak pass: the Python suite on the normal build under the leak sanitizer alone, with
# scripts/lsan.supp for what the interpreter and NumPy leave behind at exit. Its entries name
# the code that made the memory, which only DWARF unwinding shows (libpython and NumPy lack
# frame pointers); that is slow, so it runs here rather than under the address sanitizer, which
# would unwind every free as well. scripts/leak_pass/leak_suite.py runs the suite: it first
# makes room in the sanitizer's thread table, which must not move while threads run, then
# imports NumPy. The sitecustomize.py beside it starts in every interpreter of the pass, the
# suite's subprocesses too, and leaves NumPy's two lost floats out of the report.
if [ "$kind" = address ] && [ "$status" -eq 0 ]; then
    leak_options="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
    leak_options+=":fast_unwind_on_malloc=0:malloc_context_size=8:log_path=$REPORTS/lsan"
    pytest_command=(python -c "import leak_suite; leak_suite.main()")
    python_suite LSAN_OPTIONS="$leak_options" LD_PRELOAD="$(g++ -print-file-name=liblsan.so)" \
        PYTHONPATH="$ROOT/scripts/leak_pass${PYTHONPATH:+:$PYTHONPATH}" \
        TARNWICK_RELAXED_AVX10="$(ls build/dev/relaxed/_avx10_256*.so)" || status=$?
fi
exit $status
