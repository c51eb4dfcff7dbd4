// An owned engine state of one instruction set, held by baseline code (the prepared classes)
// through the copy and destroy functions of the code that built it, so the binding files never
// instantiate vector code. Free of Python and of any instruction-set header.
#pragma once

#include <utility>

namespace tarnwick {

struct OpaqueStateOps {
    void *(*copy)(const void *state); // a deep copy; throws std::bad_alloc on failure
    void (*destroy)(void *state) noexcept;
};

class OpaqueState {
  public:
    OpaqueState() = default;
    OpaqueState(const OpaqueStateOps *ops, void *state) noexcept : ops_(ops), state_(state) {}
    OpaqueState(const OpaqueState &other)
        : ops_(other.ops_), state_(other.state_ ? other.ops_->copy(other.state_) : nullptr) {}
    OpaqueState(OpaqueState &&other) noexcept
        : ops_(other.ops_), state_(std::exchange(other.state_, nullptr)) {}
    OpaqueState &operator=(OpaqueState other) noexcept {
        std::swap(ops_, other.ops_);
        std::swap(state_, other.state_);
        return *this;
    }
    ~OpaqueState() {
        if (state_)
            ops_->destroy(state_);
    }

    void *get() const noexcept { return state_; }
    const OpaqueStateOps *ops() const noexcept { return ops_; }
    explicit operator bool() const noexcept { return state_ != nullptr; }

  private:
    const OpaqueStateOps *ops_ = nullptr;
    void *state_ = nullptr;
};

// The ops of a state type built with new: copy-construct and delete.
template <class State> struct OpaqueStateOpsOf {
    static void *copy(const void *state) { return new State(*static_cast<const State *>(state)); }
    static void destroy(void *state) noexcept { delete static_cast<State *>(state); }
    static constexpr OpaqueStateOps ops{&copy, &destroy};
};

} // namespace tarnwick
