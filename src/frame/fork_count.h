// Tells a forked child from the process it was forked from, without a system call.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarnwick {

namespace fork_count_detail {
extern std::atomic<std::uint64_t> forks_as_child;
} // namespace fork_count_detail

// Starts counting, once per process: every fork adds one to the count in the child. Throws
// bad_alloc when the fork handler cannot be registered.
void count_forks();

// How many forks lie between this process and the one that called count_forks() first: a value
// recorded by an object differs from today's in a child the object was forked into.
inline std::uint64_t forks_as_child() noexcept {
    return fork_count_detail::forks_as_child.load(std::memory_order_relaxed);
}

} // namespace tarnwick
