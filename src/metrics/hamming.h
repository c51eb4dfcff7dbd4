// Hamming mismatch count of two equal-length token spans. Include only from baseline files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

template <class T>
std::uint64_t hamming_mismatch_count(const T *query, const T *target, std::size_t length) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < length; ++i)
        count += query[i] != target[i];
    return count;
}

} // namespace tarnwick
