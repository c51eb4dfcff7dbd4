// The one switch from a kernel width to the signed cell type of the engine instance.
#pragma once

#include <cstdint>

#include "frame/errors.h"

namespace tarnwick {

// Calls f.template operator()<T>() with T the signed cell of `width` bits; any other width
// raises RuntimeError with the caller's text.
template <class F> decltype(auto) with_cell_type(std::uint8_t width, const char *message, F &&f) {
    switch (width) {
    case 8: return f.template operator()<std::int8_t>();
    case 16: return f.template operator()<std::int16_t>();
    case 32: return f.template operator()<std::int32_t>();
    case 64: return f.template operator()<std::int64_t>();
    default: raise_runtime_error(message);
    }
}

} // namespace tarnwick
