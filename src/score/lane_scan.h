// The logarithmic scan across the lanes of one vector that replaces lane-by-lane carries of a
// vertical gap: after it, lane k holds the best of x over the lanes i <= k, each lowered by the
// penalty of running through the whole lanes between. Requires TARNWICK_ISA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "profile/lane_ops.h"

namespace tarnwick::TARNWICK_ISA {

// penalty[log2 s] = gap x segments x s for the shift steps s = 1, 2, 4 .. lanes / 2, gap <= 0.
// A real lane k that takes lane k - s has k x segments <= m - 1 (m the query length), so
// whenever the lane type holds the score bound the constant it meets fits; a product beyond
// the lane type only meets the s lowest lanes, which hold the scan's fill. Such a product is
// held at the lane minimum: fill plus minimum stays at or below the fill for the saturating
// and the absorbing additions alike, so it can never raise a lane, where a wrapped product
// would turn positive.
template <class L>
void scan_penalties(typename L::Vec *penalty, std::int64_t gap, std::size_t segments) {
    using T = typename L::Lane;
    constexpr std::int64_t low = std::numeric_limits<T>::min();
    for (int t = 0; (1 << t) < L::lanes; ++t) {
        std::int64_t product;
        if (__builtin_mul_overflow(gap, static_cast<std::int64_t>(segments) << t, &product) ||
            product < low)
            product = low;
        penalty[t] = L::broadcast(static_cast<T>(product));
    }
}

// x = max(x, (x moved up s lanes, `fill` below) (+) penalty[log2 s]) for s = 1, 2, 4 ..
// lanes / 2 in turn. The penalties are 0 or less; (+) leaves minus infinity as it is.
template <class L, int s = 1>
[[gnu::always_inline]] inline typename L::Vec
scan_lanes(typename L::Vec x, const typename L::Vec *penalty, typename L::Vec fill) {
    if constexpr (s < L::lanes) {
        const typename L::Vec y =
            L::add_absorbing_nonpositive(L::template shift_up_lanes<s>(x, fill), *penalty);
        return scan_lanes<L, 2 * s>(L::max(x, y), penalty + 1, fill);
    } else {
        return x;
    }
}

} // namespace tarnwick::TARNWICK_ISA
