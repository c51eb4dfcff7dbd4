// The global linear recurrence inside a diagonal band, by anti-diagonals: the cells of
// anti-diagonal t = i + j depend only on anti-diagonals t - 1 and t - 2, so one vector holds
// consecutive query positions of one anti-diagonal. Either the last row's values or one
// Direction byte per band cell. Requires TARNWICK_ISA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "cigar/banded_linear_engines.h"
#include "frame/cell_width.h"
#include "profile/aligned_vector.h"
#include "profile/lane_ops.h"

namespace tarnwick::TARNWICK_ISA {

// H(i, j) = max(H(i-1, j-1) + s(i, j), H(i-1, j) + gap, H(i, j-1) + gap) with H(0, j) = j x gap
// and H(i, 0) = i x gap. The cells just outside the band hold `outside`, one gap above the lane
// minimum (or the minimum itself when the band is the whole matrix and nothing reads them):
// a candidate from there is the minimum, below every real score, which the width bounds by
// max(|match|, |mismatch|, |gap|) x (m + n) < 2^(bits - 1). Every band cell has its diagonal
// predecessor in the band, so no value of the band is ever formed from minus infinity.
template <class Ops, class T, bool directions>
void banded_linear_fill(const BandedLinearTask &task, T *row, const std::uint64_t *offsets,
                        std::uint8_t *codes) {
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr std::int64_t lanes = L::lanes;
    const band::Band b = task.band;
    const std::int64_t m = b.rows, n = b.columns;
    const T gap = static_cast<T>(task.gap);
    const T outside =
        static_cast<T>(task.gap <= 0 ? std::int64_t(L::minimum) - task.gap : L::minimum);
    // qa[i] = query symbol i - 1; ra[x] = target symbol n - 1 - x, so that the target symbols
    // of one anti-diagonal lie in ascending order too: cell (i, t - i) compares qa[i] with
    // ra[n - t + i]. Both have room for a whole vector past their end.
    AlignedVector<T> qa(static_cast<std::size_t>(m + lanes + 1)),
        ra(static_cast<std::size_t>(n + lanes + 1));
    for (std::int64_t i = 0; i < m; ++i)
        qa[static_cast<std::size_t>(i + 1)] = static_cast<T>(task.query[i]);
    for (std::int64_t x = 0; x < n; ++x)
        ra[static_cast<std::size_t>(x)] = static_cast<T>(task.target[n - 1 - x]);
    // Three anti-diagonals indexed by query position.
    const std::size_t span = static_cast<std::size_t>(m + lanes + 2);
    AlignedVector<T> buffer(3 * span);
    T *two_back = buffer.data(), *previous = two_back + span, *current = previous + span;
    const Vec vmatch = L::broadcast(static_cast<T>(task.match)),
              vmismatch = L::broadcast(static_cast<T>(task.mismatch)), vgap = L::broadcast(gap),
              one = L::broadcast(T(1)), two = L::broadcast(T(2)), three = L::broadcast(T(3));
    const std::int64_t end = b.end(), row_first = b.row_first();
    for (std::int64_t t = 0; t <= end; ++t) {
        const std::int64_t lo = b.first(t), hi = b.last(t);
        const std::int64_t inner_lo = lo > 0 ? lo : 1, inner_hi = hi < t ? hi : t - 1;
        // Cell i of this anti-diagonal is byte i - lo of its slab.
        std::uint8_t *slab = nullptr;
        if constexpr (directions)
            slab = codes + offsets[t];
        const T *q = qa.data() + inner_lo, *r = ra.data() + (n - t + inner_lo);
        for (std::int64_t i = inner_lo; i <= inner_hi; i += lanes, q += lanes, r += lanes) {
            const Vec s = L::select(L::eq(L::loadu(q), L::loadu(r)), vmatch, vmismatch);
            const Vec diagonal = L::add(L::loadu(two_back + i - 1), s);
            const Vec up_source = L::loadu(previous + i - 1), left_source = L::loadu(previous + i);
            Vec value;
            if constexpr (directions) {
                // The diagonal wins ties, then up; left only when strictly better.
                const Vec up = L::add(up_source, vgap), left = L::add(left_source, vgap);
                const auto take_up = L::gt(up, diagonal);
                const Vec best = L::max(diagonal, up);
                const auto take_left = L::gt(left, best);
                value = L::max(best, left);
                L::store_lane_bytes(slab + (i - lo),
                                    L::select(take_left, three, L::select(take_up, two, one)));
            } else {
                value = L::max(diagonal, L::add(L::max(up_source, left_source), vgap));
            }
            L::storeu(current + i, value);
        }
        // Border cells, then minus infinity just outside the band (stores past inner_hi may
        // have run over both).
        const T border = static_cast<T>(t * task.gap);
        if (lo == 0) {
            current[0] = border;
            if constexpr (directions)
                slab[0] = t == 0 ? 0 : 3;
        }
        if (hi == t && t > 0) {
            current[t] = border;
            if constexpr (directions)
                slab[t - lo] = 2;
        }
        if (lo > 0)
            current[lo - 1] = outside;
        current[hi + 1] = outside;
        if constexpr (!directions)
            if (lo <= m && m <= hi)
                row[t - m - row_first] = current[m];
        T *freed = two_back;
        two_back = previous;
        previous = current;
        current = freed;
    }
}

template <class Ops> bool banded_linear_last_row(const BandedLinearTask &task, void *row) {
    return try_with_cell_type(task.width, [&]<class T>() {
        banded_linear_fill<Ops, T, false>(task, static_cast<T *>(row), nullptr, nullptr);
    });
}

template <class Ops>
bool banded_linear_directions(const BandedLinearTask &task, const std::uint64_t *offsets,
                              std::uint8_t *codes) {
    return try_with_cell_type(task.width, [&]<class T>() {
        banded_linear_fill<Ops, T, true>(task, nullptr, offsets, codes);
    });
}

template <class Ops> constexpr BandedLinearEngines make_banded_linear_engines() {
    return {.last_row = &banded_linear_last_row<Ops>, .directions = &banded_linear_directions<Ops>};
}

} // namespace tarnwick::TARNWICK_ISA
