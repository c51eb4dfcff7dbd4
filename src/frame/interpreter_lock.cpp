// Parking a thread that the exiting interpreter ends.
#include "frame/interpreter_lock.h"

#include <csignal>
#include <exception>

#include <nanobind/nanobind.h>

#include <pthread.h>
#include <unistd.h>

namespace tarnwick {

void park_thread() noexcept {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;)
        pause();
}

namespace {

bool interpreter_finalizing() noexcept {
#if PY_VERSION_HEX >= 0x030D0000
    return Py_IsFinalizing() != 0;
#else
    return _Py_IsFinalizing() != 0;
#endif
}

} // namespace

void park_threads_ended_in_calls() {
    // Only a foreign exception, such as the C library's forced unwind, has no exception_ptr.
    nanobind::register_exception_translator([](const std::exception_ptr &exception, void *) {
        if (!exception && interpreter_finalizing())
            park_thread();
        std::rethrow_exception(exception);
    });
}

} // namespace tarnwick
