// Striped local affine score (Farrar): the query striped over the lanes, one target column at
// a time, vertical gaps that cross lanes repaired after each column. A gap of length k scores
// gap_open + (k - 1) * gap_extend. E (the horizontal gap carried between columns) and F (the
// vertical gap inside a column) start at 0 at the borders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "profile/affine_states.h"
#include "profile/lane_ops.h"

namespace tarnwick::TARNWICK_ISA {

// Spare lanes (positions past the query) are computed but never counted: segments below
// `split` have one more real lane than the segments from `split` on.
struct RealLanes {
    std::size_t split;
    int lanes_before; // real lanes of segments [0, split)
    int lanes_after;  // real lanes of segments [split, segments)
};

inline RealLanes real_lanes(std::uint64_t query_length, std::uint64_t segments, int lanes) {
    const std::uint64_t full = query_length / segments; // lanes wholly inside the query
    if (full >= static_cast<std::uint64_t>(lanes))
        return {static_cast<std::size_t>(segments), lanes, lanes};
    return {static_cast<std::size_t>(query_length - full * segments), int(full) + 1, int(full)};
}

template <class L> typename L::Vec low_lanes_mask(int count) {
    alignas(32) typename L::Lane v[L::lanes];
    for (int k = 0; k < L::lanes; ++k)
        v[k] = k < count ? typename L::Lane(-1) : typename L::Lane(0);
    return L::load(v);
}

// Log-step lane carry: C[k] = max(0, max over j < k of f[j] + extend * segments * (k - 1 - j)).
template <class L>
[[gnu::always_inline]] inline typename L::Vec
local_lane_carry(typename L::Vec f, const typename L::Vec *step_penalties) {
    using Vec = typename L::Vec;
    Vec x = L::max(f, L::zero());
    int step = 0;
    // the refilled low lanes hold 0 + a penalty of at most 0, below every lane of x
    if constexpr (L::lanes > 1)
        x = L::max(x, L::add(L::template shift_up_lanes<1>(x), step_penalties[step++]));
    if constexpr (L::lanes > 2)
        x = L::max(x, L::add(L::template shift_up_lanes<2>(x), step_penalties[step++]));
    if constexpr (L::lanes > 4)
        x = L::max(x, L::add(L::template shift_up_lanes<4>(x), step_penalties[step++]));
    if constexpr (L::lanes > 8)
        x = L::max(x, L::add(L::template shift_up_lanes<8>(x), step_penalties[step++]));
    if constexpr (L::lanes > 16)
        x = L::max(x, L::add(L::template shift_up_lanes<16>(x), step_penalties[step++]));
    return L::shift_up(x);
}

// The local score over `count` target columns whose profile rows start at `offsets`.
// FixedSegments > 0 is the same kernel with the segment count known at compile time.
template <class Ops, class U, std::size_t FixedSegments = 0>
std::int64_t sw_affine_striped_run(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                   std::size_t count) {
    using T = std::make_signed_t<U>;
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr int lanes = L::lanes;
    const std::size_t S = FixedSegments ? FixedSegments : s.segments;
    const std::size_t row = S * lanes;
    T *h_load = reinterpret_cast<T *>(s.h_load.data());
    T *h_store = reinterpret_cast<T *>(s.h_store.data());
    T *e = reinterpret_cast<T *>(s.e.data());
    const T *profile = reinterpret_cast<const T *>(s.profile.data());
    for (std::size_t k = 0; k < row; ++k)
        h_load[k] = h_store[k] = e[k] = 0;

    const T o = T(s.gap_open), x = T(s.gap_extend);
    const Vec vo = L::broadcast(o), vx = L::broadcast(x), zero = L::zero();
    const RealLanes real = real_lanes(s.query_length, S, lanes);
    Vec best_before = zero, best_after = zero;
    auto keep_best = [&](std::size_t i, Vec h) {
        if (i < real.split)
            best_before = L::max(best_before, h);
        else
            best_after = L::max(best_after, h);
    };

    if (o <= 0 && x <= 0 && o <= x) {
        // Extending never costs more than opening, so a gap is never reopened: E and F take
        // their openings from H before F raises it (a vertical-then-horizontal gap scores what
        // the horizontal-then-vertical one does), and F alone runs down the column.
        Vec step_penalties[5];
        // Lane 0 has no lane below it: its entering carry is the lane minimum once extended.
        const Vec below_lane0 = L::broadcast(T(L::minimum - x));
        // Extension as an unsigned saturating subtraction (8 and 16 bits).
        const Vec extend_cost = L::broadcast(T(-x));
        // A penalty beyond the lane range reaches only spare lanes; it is held at the lane
        // minimum so that the zeros shifted into the low lanes stay below every carry.
        for (int k = 0, s_lanes = 1; s_lanes < lanes; ++k, s_lanes *= 2) {
            const std::int64_t penalty = std::int64_t(x) * std::int64_t(S) * s_lanes;
            step_penalties[k] = L::broadcast(penalty < L::minimum ? L::minimum : T(penalty));
        }
        for (std::size_t t = 0; t < count; ++t) {
            const T *P = profile + offsets[t];
            Vec f = zero;
            Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes));
            auto column_step = [&](std::size_t i, Vec &best) {
                const Vec ei = L::load(e + i * lanes);
                if constexpr (sizeof(T) <= 2) {
                    // E and F held at 0 or more (unsigned saturation, then the maxima with
                    // them): they score as before since H never drops below 0, and H needs no
                    // clamp of its own.
                    const Vec hp = L::max(L::add(diag, L::load(P + i * lanes)), ei);
                    const Vec h = L::max(hp, f);
                    L::store(h_store + i * lanes, h);
                    best = L::max(best, h);
                    // h + open may fall below 0; the maxima below lift it to E or F >= 0
                    const Vec ho = L::add(hp, vo);
                    L::store(e + i * lanes,
                             L::max(L::sub_unsigned_saturate(ei, extend_cost), ho));
                    f = L::max(L::sub_unsigned_saturate(f, extend_cost), ho);
                } else {
                    Vec hp = L::max(L::max(L::add(diag, L::load(P + i * lanes)), ei), zero);
                    const Vec h = L::max(hp, f);
                    L::store(h_store + i * lanes, h);
                    best = L::max(best, h);
                    hp = L::add(hp, vo);
                    L::store(e + i * lanes, L::max(L::add(ei, vx), hp));
                    f = L::max(L::add(f, vx), hp);
                }
                diag = L::load(h_load + i * lanes);
            };
            std::size_t i = 0;
#pragma GCC unroll 4
            for (; i < real.split; ++i)
                column_step(i, best_before);
#pragma GCC unroll 4
            for (; i < S; ++i)
                column_step(i, best_after);
            // F leaving the bottom of lane k enters the top of lane k + 1. When every lane's
            // carry dies at the top of the next lane (h + open there already beats carry +
            // extend), no carry through several lanes can live either: nothing to repair.
            const Vec entering = L::add(L::shift_up(f, below_lane0), vx);
            if (!L::any_gt(entering, L::add(L::load(h_store), vo))) {
                std::swap(h_load, h_store);
                continue;
            }
            Vec c = local_lane_carry<L>(f, step_penalties);
            if (L::any_gt(c, zero)) {
                for (i = 0; i < S; ++i) {
                    const Vec h = L::load(h_store + i * lanes);
                    const Vec raised = L::max(h, c);
                    L::store(h_store + i * lanes, raised);
                    keep_best(i, raised);
                    c = L::add(c, vx);
                    // the main pass carried at least h + open into the next segment
                    if (!L::any_gt(c, L::add(h, vo)))
                        break;
                }
            }
            std::swap(h_load, h_store);
        }
    } else {
        // A positive gap value or an extension dearer than an opening: H feeds every opening,
        // and F is carried across the lanes one lane per sweep.
        const bool positive = o > 0 || x > 0;
        for (std::size_t t = 0; t < count; ++t) {
            const T *P = profile + offsets[t];
            Vec f = zero;
            Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes));
            auto column_step = [&](std::size_t i, Vec &best) {
                Vec ei = L::load(e + i * lanes);
                Vec h = L::max(L::max(L::add(diag, L::load(P + i * lanes)), ei), L::max(f, zero));
                L::store(h_store + i * lanes, h);
                best = L::max(best, h);
                const Vec ho = L::add(h, vo);
                L::store(e + i * lanes, L::max(L::add(ei, vx), ho));
                f = L::max(L::add(f, vx), ho);
                diag = L::load(h_load + i * lanes);
            };
            std::size_t i = 0;
            for (; i < real.split; ++i)
                column_step(i, best_before);
            for (; i < S; ++i)
                column_step(i, best_after);
            for (int sweep = 0; sweep < lanes; ++sweep) {
                f = L::shift_up(f);
                for (i = 0; i < S; ++i) {
                    const Vec h = L::load(h_store + i * lanes);
                    if (!positive && !L::any_gt(f, h)) {
                        // f cannot raise this cell, and h + open went down the lane before
                        break;
                    }
                    const Vec raised = L::max(h, f);
                    L::store(h_store + i * lanes, raised);
                    const Vec ho = L::add(raised, vo);
                    L::store(e + i * lanes, L::max(L::load(e + i * lanes), ho));
                    keep_best(i, raised);
                    f = L::max(L::add(f, vx), ho);
                }
                if (!positive && (i < S || !L::any_gt(f, zero)))
                    break;
            }
            std::swap(h_load, h_store);
        }
    }
    const Vec before_mask = low_lanes_mask<L>(real.lanes_before);
    const Vec after_mask = low_lanes_mask<L>(real.lanes_after);
    const Vec counted = L::max(L::select(L::eq(before_mask, zero), zero, best_before),
                               L::select(L::eq(after_mask, zero), zero, best_after));
    const T top = L::hmax(counted);
    return top > 0 ? std::int64_t(top) : 0;
}

template <class Ops, class U, bool Q1024>
std::int64_t sw_affine_striped_kernel(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                      std::size_t count) {
    if (s.segments == 0 || count == 0)
        return 0;
    if constexpr (Q1024 && sizeof(U) == 4) {
        const auto o = std::int32_t(s.gap_open), x = std::int32_t(s.gap_extend);
        if (s.query_length == 1024 && o <= x && x <= 0)
            return sw_affine_striped_run<Ops, U, 128>(s, offsets, count);
    }
    return sw_affine_striped_run<Ops, U>(s, offsets, count);
}

// One local score per target of a batch state, into out[0 .. targets).
template <class Ops, class U, bool Q1024>
void sw_affine_striped_batch(StripedAffineBatchState<U> &b, std::int64_t *out) {
    StripedAffineState<U> &s = b.state;
    for (std::size_t i = 0; i < b.target_lengths.size(); ++i) {
        s.target_length = b.target_lengths[i];
        out[i] = i < b.per_target_offsets.size()
                     ? sw_affine_striped_kernel<Ops, U, Q1024>(s, b.per_target_offsets[i].data(),
                                                               b.per_target_offsets[i].size())
                     : 0;
    }
}

} // namespace tarnwick::TARNWICK_ISA
