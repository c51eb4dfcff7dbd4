// Linear-gap scores on generic tokens by an anti-diagonal wavefront: the cells of one
// anti-diagonal i + j = t depend only on the two anti-diagonals before it, so a vector holds
// consecutive query positions of one anti-diagonal. Local: borders 0, cells clamped at 0, the
// best cell; global: borders k x gap, no clamp, the corner cell. A gap may open from the
// border and is scored there. Requires TARNWICK_ISA.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "profile/aligned_vector.h"
#include "profile/lane_ops.h"
#include "score/lane_width.h"
#include "score/score_engine_entries.h"

namespace tarnwick::TARNWICK_ISA {

// query and target are tokens of the cell width; match, mismatch and gap are narrowed to it.
template <class Ops, class T, bool local>
std::int64_t antidiagonal_linear_score(const std::make_unsigned_t<T> *query, std::size_t m,
                                       const std::make_unsigned_t<T> *target, std::size_t n,
                                       T match, T mismatch, T gap) {
    using L = LaneOps<Ops, T>;
    using U = std::make_unsigned_t<T>;
    using Vec = typename L::Vec;
    constexpr std::size_t lanes = L::lanes;
    // Border cell H(k, 0) or H(0, k).
    auto border = [&](std::size_t k) -> T {
        return local ? T(0) : static_cast<T>(static_cast<std::int64_t>(gap) * std::int64_t(k));
    };
    if (m == 0 || n == 0)
        return border(m + n);
    // Rows indexed by query position i (0 is the border row); the target is read reversed so
    // that the symbols of one anti-diagonal lie in ascending order too. Each row has room for
    // a whole vector past position m.
    constexpr std::size_t longest = std::size_t{1} << 58;
    if (m > longest || n > longest)
        throw std::length_error("cannot create std::vector larger than max_size()");
    const std::size_t row = m + 1 + lanes;
    AlignedVector<U> q(row), r(n + lanes), d2(row), d1(row), d0(row);
    std::memcpy(q.data() + 1, query, m * sizeof(U));
    for (std::size_t x = 0; x < n; ++x)
        r[x] = target[n - 1 - x];
    U *two_back = d2.data(), *previous = d1.data(), *current = d0.data();
    // Anti-diagonals 0 and 1: H(0, 0) and H(0, 1), H(1, 0).
    two_back[0] = 0;
    previous[0] = static_cast<U>(border(1));
    previous[1] = static_cast<U>(border(1));
    alignas(32) U index[lanes];
    for (std::size_t k = 0; k < lanes; ++k)
        index[k] = static_cast<U>(k);
    const Vec lane_index = L::load(index), vmatch = L::broadcast(match),
              vmismatch = L::broadcast(mismatch), vgap = L::broadcast(gap), zero = L::zero();
    Vec best = zero;
    for (std::size_t t = 2; t <= m + n; ++t) {
        const std::size_t lo = t > n ? t - n : 1, hi = std::min(t - 1, m);
        // Cell (i, t - i) reads H(i - 1, j - 1) two back, H(i - 1, j) and H(i, j - 1) one back.
        for (std::size_t i = lo; i <= hi; i += lanes) {
            const Vec a = L::loadu(q.data() + i), b = L::loadu(r.data() + (n - t + i));
            const Vec s = L::select(L::eq(a, b), vmatch, vmismatch);
            Vec H = L::add(L::loadu(two_back + i - 1), s);
            H = L::max(H, L::add(L::max(L::loadu(previous + i - 1), L::loadu(previous + i)), vgap));
            if constexpr (local) {
                H = L::max(H, zero);
                const std::size_t valid = hi - i + 1;
                best = L::max(best,
                              valid >= lanes
                                  ? H
                                  : L::select(L::gt(L::broadcast(T(valid)), lane_index), H, zero));
            }
            L::storeu(current + i, H);
        }
        // Lanes past hi wrote past the anti-diagonal; the one border cell a later
        // anti-diagonal reads there is set again, with the top border cell.
        current[0] = static_cast<U>(border(t));
        if (t <= m)
            current[t] = static_cast<U>(border(t));
        U *freed = two_back;
        two_back = previous;
        previous = current;
        current = freed;
    }
    if constexpr (local) {
        const T top = L::hmax(best);
        return top < 0 ? 0 : top;
    } else {
        return static_cast<T>(previous[m]);
    }
}

// Width dispatch over untyped token arrays of the pair's width.
template <class Ops, bool local>
std::int64_t antidiagonal_linear_score_by_width(unsigned width, const void *query, std::uint64_t m,
                                                const void *target, std::uint64_t n,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap) {
    return with_lane_type(width, "unsupported kernel width", [&]<class T>() -> std::int64_t {
        using U = std::make_unsigned_t<T>;
        return antidiagonal_linear_score<Ops, T, local>(
            static_cast<const U *>(query), m, static_cast<const U *>(target), n,
            static_cast<T>(match), static_cast<T>(mismatch), static_cast<T>(gap));
    });
}

template <class Ops>
std::int64_t AntidiagonalEntries<Ops>::sw_score(unsigned width, const void *query, std::uint64_t m,
                                                const void *target, std::uint64_t n,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap) {
    return antidiagonal_linear_score_by_width<Ops, true>(width, query, m, target, n, match,
                                                         mismatch, gap);
}

template <class Ops>
std::int64_t AntidiagonalEntries<Ops>::nw_score(unsigned width, const void *query, std::uint64_t m,
                                                const void *target, std::uint64_t n,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap) {
    return antidiagonal_linear_score_by_width<Ops, false>(width, query, m, target, n, match,
                                                          mismatch, gap);
}

} // namespace tarnwick::TARNWICK_ISA
