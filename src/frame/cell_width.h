// The one switch from a kernel width to the signed cell type of the engine instance, and the
// list of those cell types for the explicit instantiations.
#pragma once

#include <cstdint>

#include "frame/errors.h"

namespace tarnwick {

// Calls f.template operator()<T>() with T the signed cell of `width` bits; any other width
// calls otherwise() instead, which returns the same type or does not return.
template <class F, class Otherwise>
decltype(auto) with_cell_type_or(unsigned width, F &&f, Otherwise &&otherwise) {
    switch (width) {
    case 8:
        return f.template operator()<std::int8_t>();
    case 16:
        return f.template operator()<std::int16_t>();
    case 32:
        return f.template operator()<std::int32_t>();
    case 64:
        return f.template operator()<std::int64_t>();
    default:
        return otherwise();
    }
}

// The same; any other width raises RuntimeError with the caller's text.
template <class F> decltype(auto) with_cell_type(unsigned width, const char *message, F &&f) {
    using Result = decltype(f.template operator()<std::int8_t>());
    return with_cell_type_or(width, f, [message]() -> Result { raise_runtime_error(message); });
}

// The same for engines that leave the error to their caller: true once f has run, false,
// calling nothing, for any other width.
template <class F> bool try_with_cell_type(unsigned width, F &&f) {
    return with_cell_type_or(
        width,
        [&]<class T>() {
            f.template operator()<T>();
            return true;
        },
        [] { return false; });
}

} // namespace tarnwick

// APPLY(PREFIX, T) for each signed cell type T: PREFIX `extern` declares the instances in a
// header, an empty PREFIX defines them in the one file that compiles them.
#define TARNWICK_FOR_EACH_CELL_TYPE(APPLY, PREFIX)                                                 \
    APPLY(PREFIX, std::int8_t)                                                                     \
    APPLY(PREFIX, std::int16_t)                                                                    \
    APPLY(PREFIX, std::int32_t)                                                                    \
    APPLY(PREFIX, std::int64_t)
