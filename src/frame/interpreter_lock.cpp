// Parking a thread that the exiting interpreter ends.
#include "frame/interpreter_lock.h"

#include <csignal>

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

} // namespace tarnwick
