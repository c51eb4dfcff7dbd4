// Static thread-local storage of the module.
//
// The C++ runtime linked into the module keeps its exception state in thread-local storage. In
// a module loaded at run time that storage is allocated on a thread's first access, which for a
// worker thread is the first exception it throws: when that exception is a failed allocation,
// the storage cannot be had either, and the C library ends the process. A module with static
// thread-local storage has its block in every thread from the start; the linker makes it so
// once the module holds one initial-exec access.
#include "frame/thread_storage.h"

namespace tarnwick {

namespace {
thread_local __attribute__((tls_model("initial-exec"))) volatile unsigned char static_tls_anchor;
} // namespace

void claim_static_thread_storage() noexcept { static_tls_anchor = 1; }

} // namespace tarnwick
