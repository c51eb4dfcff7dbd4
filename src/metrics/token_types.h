// The four token types of the pair-metric cores (bytes, 16-, 32- and 64-bit codes), listed once
// for their explicit instantiations.
#pragma once

#include <cstdint>

// APPLY(PREFIX, T) for each token type T: PREFIX `extern` declares the instances in a header,
// an empty PREFIX defines them in the one file that compiles them.
#define TARNWICK_FOR_EACH_TOKEN_TYPE(APPLY, PREFIX)                                                \
    APPLY(PREFIX, std::uint8_t)                                                                    \
    APPLY(PREFIX, std::uint16_t)                                                                   \
    APPLY(PREFIX, std::uint32_t)                                                                   \
    APPLY(PREFIX, std::uint64_t)
