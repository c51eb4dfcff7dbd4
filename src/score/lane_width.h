// Dispatch on the kernel width: a call of a generic lambda with the signed lane type of that
// width. Requires TARNWICK_ISA.
#pragma once

#include <cstdint>

#include "frame/errors.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including lane_width.h"
#endif

namespace tarnwick::TARNWICK_ISA {

// Calls f.template operator()<T>() with the signed lane type of `width`; `message` is the
// RuntimeError of any other width.
template <class F> decltype(auto) with_lane_type(unsigned width, const char *message, F &&f) {
    switch (width) {
    case 8:
        return f.template operator()<std::int8_t>();
    case 16:
        return f.template operator()<std::int16_t>();
    case 32:
        return f.template operator()<std::int32_t>();
    case 64:
        return f.template operator()<std::int64_t>();
    }
    raise_runtime_error(message);
}

} // namespace tarnwick::TARNWICK_ISA
