// Local affine score by plain Gotoh dynamic programming in rolling rows.
#include "score/affine_scalar_score.h"

#include <limits>
#include <utility>
#include <vector>

namespace tarnwick {

namespace {

// Minus infinity absorbs additions: a gap that never opened stays unreachable.
template <class T> T extend(T value, T by) {
    // Only the exact minimum passes through unchanged; any finite value is summed and narrowed
    // back to T.
    return value == std::numeric_limits<T>::min() ? value : T(value + by);
}

} // namespace

template <class T>
std::int64_t sw_affine_scalar_score(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length, T match,
                                    T mismatch, T gap_open, T gap_extend) {
    // With an empty side there are no cells, so the answer is the local floor of 0.
    if (query_length == 0 || target_length == 0)
        return 0;
    // minus marks a gap state that is not yet reachable, and extend keeps it there.
    const T minus = std::numeric_limits<T>::min();
    const std::size_t n = target_length;
    // Rows are query positions, columns target positions: F is the vertical gap (a query
    // symbol against a gap), kept per column from the row above; E the horizontal one (a
    // target symbol against a gap) along the current row.
    std::vector<T> h_prev(n + 1, 0), h_cur(n + 1, 0), f_prev(n + 1, minus), f_cur(n + 1, minus);
    // best starts at 0 because a local alignment never scores below the empty alignment.
    T best = 0;
    for (std::size_t a = 1; a <= query_length; ++a) {
        const std::uint8_t q = query[a - 1];
        // This resets the border column to H 0 and an unreachable F, because the swap below hands
        // back the old row.
        h_cur[0] = 0;
        f_cur[0] = minus;
        // e and h_left hold the cell to the left in this row, and resetting them here stops a
        // horizontal gap from running on from the previous row.
        T e = minus, h_left = 0;
        for (std::size_t b = 1; b <= n; ++b) {
            // This is the diagonal step, and clamping it at 0 is the local restart; since d is at
            // least 0, h below is never negative.
            T d = T(h_prev[b - 1] + (q == target[b - 1] ? match : mismatch));
            if (d < 0)
                d = 0;
            // F either extends the gap from above or opens one from H above. With gap_open -5,
            // gap_extend -1 and H above at 10, opening gives 5, and one step later extending gives
            // 4.
            T f = extend(f_prev[b], gap_extend);
            const T f_open = T(h_prev[b] + gap_open);
            if (f_open > f)
                f = f_open;
            f_cur[b] = f;
            // E follows the same rule along the row, so the row must be filled left to right.
            e = extend(e, gap_extend);
            const T e_open = T(h_left + gap_open);
            if (e_open > e)
                e = e_open;
            T h = d > f ? d : f;
            if (e > h)
                h = e;
            h_cur[b] = h;
            h_left = h;
            if (h > best)
                best = h;
        }
        // Swapping replaces copying, and it works because every entry of the new current row is
        // overwritten.
        std::swap(h_prev, h_cur);
        std::swap(f_prev, f_cur);
    }
    return best;
}

// One explicit instantiation per kernel width matches the extern declarations in the header.
template std::int64_t sw_affine_scalar_score<std::int8_t>(const std::uint8_t *, std::size_t,
                                                          const std::uint8_t *, std::size_t,
                                                          std::int8_t, std::int8_t, std::int8_t,
                                                          std::int8_t);
template std::int64_t sw_affine_scalar_score<std::int16_t>(const std::uint8_t *, std::size_t,
                                                           const std::uint8_t *, std::size_t,
                                                           std::int16_t, std::int16_t, std::int16_t,
                                                           std::int16_t);
template std::int64_t sw_affine_scalar_score<std::int32_t>(const std::uint8_t *, std::size_t,
                                                           const std::uint8_t *, std::size_t,
                                                           std::int32_t, std::int32_t, std::int32_t,
                                                           std::int32_t);
template std::int64_t sw_affine_scalar_score<std::int64_t>(const std::uint8_t *, std::size_t,
                                                           const std::uint8_t *, std::size_t,
                                                           std::int64_t, std::int64_t, std::int64_t,
                                                           std::int64_t);

} // namespace tarnwick
