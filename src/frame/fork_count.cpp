// Counts the forks of the process in a fork handler.
#include "frame/fork_count.h"

#include <new>

#include <pthread.h>

namespace tarnwick {

namespace fork_count_detail {
std::atomic<std::uint64_t> forks_as_child{0};
} // namespace fork_count_detail

namespace {
void one_more_fork() noexcept {
    fork_count_detail::forks_as_child.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void count_forks() {
    // A failed registration throws out of the initialiser, so the next call tries again.
    static const bool counting = [] {
        if (pthread_atfork(nullptr, nullptr, one_more_fork) != 0)
            throw std::bad_alloc();
        return true;
    }();
    (void)counting;
}

} // namespace tarnwick
