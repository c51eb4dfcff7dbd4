// Static thread-local storage of the module.
#pragma once

namespace tarnwick {

// Makes the module's thread-local block static: every thread gets it when it starts, with its
// stack, instead of on first use. Called at module start-up.
void claim_static_thread_storage() noexcept;

} // namespace tarnwick
