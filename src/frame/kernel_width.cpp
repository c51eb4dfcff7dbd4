// Kernel width selection from the score bound and the largest token.
#include "frame/kernel_width.h"

#include <initializer_list>

#include "frame/errors.h"

namespace tarnwick {

namespace {

std::uint64_t magnitude(std::int64_t v) {
    // Two's-complement negation in unsigned arithmetic: |INT64_MIN| = 2^63.
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

struct WidthRow {
    std::uint8_t width;
    std::uint64_t max_bound;
    std::uint64_t max_token;
};

// Each row gives the largest score bound and the largest token a width holds. These are the signed
// and unsigned maxima of 8, 16, 32 and 64 bits, for example 127 and 255.
constexpr WidthRow width_rows[] = {
    {8, 127, 255},
    {16, 32767, 65535},
    {32, 2147483647, 4294967295},
    {64, 9223372036854775807ULL, UINT64_MAX},
};

} // namespace

KernelWidth select_kernel_width(std::int64_t match, std::int64_t mismatch, std::int64_t gap_open,
                                std::int64_t gap_extend, std::uint64_t total_length,
                                std::uint64_t largest_token, bool token_test,
                                std::uint32_t requested_width) {
    // m becomes the largest magnitude among the four scores.
    std::uint64_t m = magnitude(match);
    for (std::int64_t s : {mismatch, gap_open, gap_extend})
        if (magnitude(s) > m)
            m = magnitude(s);

    std::uint64_t bound = 0;
    // The product is skipped when either factor is 0, so the bound stays 0. Otherwise, a product
    // beyond 64 bits raises.
    if (m != 0 && total_length != 0 && __builtin_mul_overflow(m, total_length, &bound))
        raise_overflow_error("alignment score bound exceeds the 64-bit kernel capacity");

    std::uint8_t automatic = 0;
    // The rows go from narrow to wide, so the first one that holds the bound, and the largest
    // token when token_test is set, is the narrowest fit. For example, m = 4 and a length of 50
    // give 200, which selects 16.
    for (const WidthRow &row : width_rows) {
        if (bound <= row.max_bound && (!token_test || largest_token <= row.max_token)) {
            automatic = row.width;
            break;
        }
    }
    // automatic stays 0 only when the bound exceeds INT64_MAX or the token test fails on every
    // row.
    if (automatic == 0)
        raise_overflow_error("alignment score bound exceeds the 64-bit kernel capacity");

    switch (requested_width) {
    case 0:
        return {automatic, bound};
    case 8:
    case 16:
    case 32:
    case 64:
        // A wider request is kept and a narrower one raises. For example, with 16 chosen
        // automatically, 32 returns {32, bound} and 8 raises.
        if (requested_width < automatic)
            raise_value_error("width cannot be narrower than the automatically selected kernel "
                              "width");
        return {static_cast<std::uint8_t>(requested_width), bound};
    default:
        raise_value_error("width must be None, 0, 8, 16, 32, or 64");
    }
}

} // namespace tarnwick
