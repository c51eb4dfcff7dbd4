// Striped global affine score (Farrar): the query striped over the lanes, one target column at
// a time, from the border column H(p, 0) = open + (p - 1) * extend. Minus infinity is the lane
// minimum; it marks the lanes past the query and the vertical gap entering a column below
// position 0.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "profile/affine_states.h"
#include "profile/lane_ops.h"
#include "score/lane_scan.h"

namespace tarnwick::TARNWICK_ISA {

// h_load and e become the border column and its horizontal gaps: copied from the state's
// stored boundary rows when it has them, computed otherwise.
template <class U> void nw_affine_boundary_init(StripedAffineState<U> &s) {
    const std::size_t n = s.segments * lanes_of<U>;
    s.h_load.resize(n);
    s.e.resize(n);
    if (s.boundary_h.size() == n && s.boundary_e.size() == n) {
        if (n) {
            std::memcpy(s.h_load.data(), s.boundary_h.data(), n * sizeof(U));
            std::memcpy(s.e.data(), s.boundary_e.data(), n * sizeof(U));
        }
        return;
    }
    fill_affine_boundary(s.gap_open, s.gap_extend, s.query_length, s.segments, s.h_load.data(),
                         s.e.data());
}

// The score of an empty side against the other: one gap run, or 0.
template <class U> std::int64_t nw_affine_empty_side(const StripedAffineState<U> &s) {
    using T = std::make_signed_t<U>;
    const std::uint64_t n = s.query_length ? s.query_length : s.target_length;
    if (n == 0)
        return 0;
    return T(U(s.gap_open + U(U(n - 1) * s.gap_extend)));
}

template <class Ops, class U, std::size_t FixedSegments = 0>
std::int64_t nw_affine_striped_run(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                   std::size_t count) {
    using T = std::make_signed_t<U>;
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr int lanes = L::lanes;
    const std::size_t S = FixedSegments ? FixedSegments : s.segments;
    const std::size_t row = S * lanes;
    nw_affine_boundary_init(s);
    s.h_store.resize(row);
    T *h_prev = reinterpret_cast<T *>(s.h_load.data());
    T *h_cur = reinterpret_cast<T *>(s.h_store.data());
    T *e = reinterpret_cast<T *>(s.e.data());
    const T *profile = reinterpret_cast<const T *>(s.profile.data());
    std::fill(h_cur, h_cur + row, L::minimum);

    const T o = T(s.gap_open), x = T(s.gap_extend);
    const Vec vo = L::broadcast(o), vx = L::broadcast(x), minus = L::broadcast(L::minimum);
    // H(0, j) and H(0, j + 1) of the top border, advanced column by column.
    T top = 0, top_next = o;

    if (o <= x && x <= 0) {
        // No gap is ever reopened: E and F open from H before F raises it (see the local
        // kernel), F alone runs down the column, and the carry across lanes is a prefix scan.
        // Lane 0 has no lane below it: its entering carry is the lane minimum once extended.
        const Vec below_lane0 = L::broadcast(T(L::minimum - x));
        Vec step_penalties[5], low_minimum[5];
        scan_penalties<L>(step_penalties, x, S);
        for (int k = 0, shift = 1; shift < lanes; ++k, shift *= 2) {
            alignas(32) T low[lanes];
            for (int lane = 0; lane < lanes; ++lane)
                low[lane] = lane < shift ? L::minimum : T(0);
            low_minimum[k] = L::load(low);
        }
        for (std::size_t j = 0; j < count; ++j) {
            const T *P = profile + offsets[j];
            const T f_top = T(top_next + o); // H(0, j + 1) + open
            Vec diag = L::shift_up(L::load(h_prev + (S - 1) * lanes), L::broadcast(top));
            // F entering segment 0 extended once: only lane 0 (position 0) has one.
            Vec f = L::shift_up(minus, L::broadcast(T(f_top + x)));
            {
                const Vec ei = L::load(e);
                const Vec hp = L::max(L::add(diag, L::load(P)), ei);
                L::store(h_cur, L::max(hp, L::shift_up(minus, L::broadcast(f_top))));
                const Vec ho = L::add(hp, vo);
                L::store(e, L::max(L::add(ei, vx), ho));
                f = L::max(f, ho);
                diag = L::load(h_prev);
            }
            for (std::size_t i = 1; i < S; ++i) {
                const Vec ei = L::load(e + i * lanes);
                const Vec hp = L::max(L::add(diag, L::load(P + i * lanes)), ei);
                L::store(h_cur + i * lanes, L::max(hp, f));
                const Vec ho = L::add(hp, vo);
                L::store(e + i * lanes, L::max(L::add(ei, vx), ho));
                f = L::max(L::add(f, vx), ho);
                diag = L::load(h_prev + i * lanes);
            }
            // F leaving the bottom of lane k enters the top of lane k + 1, through any lanes
            // between at extend * segments per lane. When every lane's carry dies at the top
            // of the next lane, no carry through several lanes can live either.
            const Vec entering = L::add(L::shift_up(f, below_lane0), vx);
            if (!L::any_gt(entering, L::add(L::load(h_cur), vo))) {
                std::swap(h_prev, h_cur);
                top = top_next;
                top_next = T(top_next + x);
                continue;
            }
            Vec g = L::shift_up(f, minus);
            int k = 0;
            for (int shift = 1; shift < lanes; shift *= 2, ++k) {
                Vec moved;
                switch (shift) {
                case 1:
                    moved = L::template shift_up_lanes<1>(g);
                    break;
                case 2:
                    moved = L::template shift_up_lanes<2>(g);
                    break;
                case 4:
                    moved = L::template shift_up_lanes<4>(g);
                    break;
                case 8:
                    moved = L::template shift_up_lanes<8>(g);
                    break;
                default:
                    moved = L::template shift_up_lanes<16>(g);
                    break;
                }
                moved = L::select(L::eq(low_minimum[k], minus), minus, moved);
                g = L::max(g, L::add_absorbing(moved, step_penalties[k]));
            }
            for (std::size_t i = 0; i < S; ++i) {
                const Vec h = L::load(h_cur + i * lanes);
                L::store(h_cur + i * lanes, L::max(h, g));
                g = L::add_absorbing(g, vx);
                // the main pass carried at least h + open into the next segment
                if (!L::any_gt(g, L::add(h, vo)))
                    break;
            }
            std::swap(h_prev, h_cur);
            top = top_next;
            top_next = T(top_next + x);
        }
    } else {
        // A positive gap value or an extension dearer than an opening: H feeds every opening
        // and F is carried across the lanes one lane per pass.
        const bool positive = o > 0 || x > 0;
        for (std::size_t j = 0; j < count; ++j) {
            const T *P = profile + offsets[j];
            const T f_top = T(top_next + o);
            Vec diag = L::shift_up(L::load(h_prev + (S - 1) * lanes), L::broadcast(top));
            Vec f = L::shift_up(minus, L::broadcast(f_top));
            for (std::size_t i = 0; i < S; ++i) {
                const Vec ei = L::load(e + i * lanes);
                const Vec h = L::max(L::max(L::add(diag, L::load(P + i * lanes)), ei), f);
                L::store(h_cur + i * lanes, h);
                const Vec ho = L::add(h, vo);
                L::store(e + i * lanes, L::max(L::add(ei, vx), ho));
                f = L::max(L::add_absorbing(f, vx), ho);
                diag = L::load(h_prev + i * lanes);
            }
            for (int pass = 0; pass < lanes; ++pass) {
                f = L::shift_up(f, minus);
                std::size_t i = 0;
                for (; i < S; ++i) {
                    const Vec h = L::load(h_cur + i * lanes);
                    const auto below = L::gt(f, h);
                    if (!positive && !L::any(below))
                        break; // f raises nothing here, and h + open went down before
                    const Vec raised = L::max(h, f);
                    const Vec ho = L::add(raised, vo);
                    if (L::any(below)) {
                        L::store(h_cur + i * lanes, raised);
                        L::store(e + i * lanes, L::max(L::load(e + i * lanes), ho));
                    }
                    f = L::max(L::add_absorbing(f, vx), ho);
                }
                if (i < S)
                    break;
            }
            std::swap(h_prev, h_cur);
            top = top_next;
            top_next = T(top_next + x);
        }
    }
    const std::uint64_t last = s.query_length - 1;
    return h_prev[(last % S) * lanes + last / S];
}

// Any query length; an empty side scores one gap run of the other.
template <class Ops, class U>
std::int64_t nw_affine_striped_kernel_padded(StripedAffineState<U> &s) {
    if (s.query_length == 0 || s.target_length == 0 || s.segments == 0)
        return nw_affine_empty_side(s);
    return nw_affine_striped_run<Ops, U>(s, s.target_row_offsets.data(),
                                         s.target_row_offsets.size());
}

// The query fills every lane.
template <class Ops, class U>
std::int64_t nw_affine_striped_kernel_exact(StripedAffineState<U> &s) {
    if (s.target_length == 0 || s.segments == 0)
        return nw_affine_empty_side(s);
    return nw_affine_striped_run<Ops, U>(s, s.target_row_offsets.data(),
                                         s.target_row_offsets.size());
}

// The query fills every lane and the target has the query's length (never empty).
template <class Ops, class U>
std::int64_t nw_affine_striped_kernel_square(StripedAffineState<U> &s) {
    if constexpr (sizeof(U) == 2 || sizeof(U) == 4) {
        if (s.query_length == 1024)
            return nw_affine_striped_run<Ops, U, 1024 / lanes_of<U>>(s, s.target_row_offsets.data(),
                                                                     s.target_row_offsets.size());
    }
    return nw_affine_striped_run<Ops, U>(s, s.target_row_offsets.data(),
                                         s.target_row_offsets.size());
}

// Padded when the query leaves spare lanes (or is empty), square when it fills them and the
// target has its length, exact otherwise.
template <class Ops, class U> std::int64_t nw_affine_striped_score(StripedAffineState<U> &s) {
    const std::uint64_t m = s.query_length;
    if (m == 0 || m != s.segments * lanes_of<U>)
        return nw_affine_striped_kernel_padded<Ops, U>(s);
    if (m == s.target_length)
        return nw_affine_striped_kernel_square<Ops, U>(s);
    return nw_affine_striped_kernel_exact<Ops, U>(s);
}

// One global score per target of a batch state, into out[0 .. targets).
template <class Ops, class U>
void nw_affine_striped_batch(StripedAffineBatchState<U> &b, std::int64_t *out) {
    StripedAffineState<U> &s = b.state;
    for (std::size_t i = 0; i < b.target_lengths.size(); ++i) {
        s.target_length = b.target_lengths[i];
        if (i < b.per_target_offsets.size())
            s.target_row_offsets = b.per_target_offsets[i];
        else
            s.target_row_offsets.clear();
        out[i] = nw_affine_striped_score<Ops, U>(s);
    }
}

} // namespace tarnwick::TARNWICK_ISA
