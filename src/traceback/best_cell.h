// The end cell that a forward score pass reports.
#pragma once

#include <cstdint>

namespace tarnwick {

// Local passes: the first cell in row order (query rows outer) with the strictly highest
// score above 0, all zero when no cell is positive. Global passes: H(m, n) at (m, n).
template <class T> struct BestCell {
    T score = 0;
    std::uint64_t query_end = 0;
    std::uint64_t target_end = 0;
};

} // namespace tarnwick
