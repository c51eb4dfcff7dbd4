// Dispatch on the kernel width: a call of a generic lambda with the signed lane type of that
// width. Requires TARNWICK_ISA.
#pragma once

#include <cstdint>
#include <utility>

#include "frame/cell_width.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including lane_width.h"
#endif

namespace tarnwick::TARNWICK_ISA {

// Calls f.template operator()<T>() with the signed lane type of `width`; `message` is the
// RuntimeError of any other width. The lane types are the cell types of the engines.
template <class F> decltype(auto) with_lane_type(unsigned width, const char *message, F &&f) {
    return with_cell_type(width, message, std::forward<F>(f));
}

} // namespace tarnwick::TARNWICK_ISA
