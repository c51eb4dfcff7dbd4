// Normalised similarities of the distance metrics.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// 1 - d / max(m, n), 1.0 for two empty inputs, 0.0 once the ratio reaches 1.
inline double normalize_by_max_length(std::uint64_t d, std::size_t m, std::size_t n) {
    if (m == 0 && n == 0)
        return 1.0;
    const double ratio = static_cast<double>(d) / static_cast<double>(m > n ? m : n);
    return ratio >= 1.0 ? 0.0 : 1.0 - ratio;
}

inline double hamming_normalize(std::uint64_t d, std::size_t length) {
    if (length == 0)
        return 1.0;
    return 1.0 - static_cast<double>(d) / static_cast<double>(length);
}

inline double indel_normalize(std::uint64_t d, std::size_t length_q, std::size_t length_t) {
    const std::uint64_t total = static_cast<std::uint64_t>(length_q) + length_t;
    if (total == 0)
        return 1.0;
    return 1.0 - static_cast<double>(d) / static_cast<double>(total);
}

} // namespace tarnwick
