// Kernel width selection: the score bound of an alignment and the narrowest cell that holds it.
#pragma once

#include <cstdint>

namespace tarnwick {

struct KernelWidth {
    std::uint8_t width;        // 8, 16, 32 or 64 bits per cell
    std::uint64_t score_bound; // largest score magnitude the inputs can reach
};

// Bound = max(|scores|) x total_length; the first width whose cell holds the bound (and,
// with token_test, whose unsigned range holds largest_token) wins; a nonzero
// requested_width may widen but never narrow that choice.
KernelWidth select_kernel_width(std::int64_t match, std::int64_t mismatch, std::int64_t gap_open,
                                std::int64_t gap_extend, std::uint64_t total_length,
                                std::uint64_t largest_token, bool token_test,
                                std::uint32_t requested_width);

} // namespace tarnwick
