// The logarithmic scan across the lanes of one vector that replaces lane-by-lane carries of a
// vertical gap: after it, lane k holds the best of x over the lanes i <= k, each lowered by the
// penalty of running through the whole lanes between. Requires TARNWICK_ISA.
#pragma once

#include "profile/lane_ops.h"

namespace tarnwick::TARNWICK_ISA {

// x = max(x, (x moved up s lanes, `fill` below) (+) penalty[log2 s]) for s = 1, 2, 4 ..
// lanes / 2 in turn. The penalties are 0 or less; (+) leaves minus infinity as it is.
template <class L, int s = 1>
[[gnu::always_inline]] inline typename L::Vec scan_lanes(typename L::Vec x,
                                                         const typename L::Vec *penalty,
                                                         typename L::Vec fill) {
    if constexpr (s < L::lanes) {
        const typename L::Vec y =
            L::add_absorbing_nonpositive(L::template shift_up_lanes<s>(x, fill), *penalty);
        return scan_lanes<L, 2 * s>(L::max(x, y), penalty + 1, fill);
    } else {
        return x;
    }
}

} // namespace tarnwick::TARNWICK_ISA
