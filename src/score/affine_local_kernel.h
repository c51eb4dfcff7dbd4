// Striped local affine score (Farrar): the query striped over the lanes, one target column at
// a time, vertical gaps that cross lanes repaired after each column. A gap of length k scores
// gap_open + (k - 1) * gap_extend. E (the horizontal gap carried between columns) and F (the
// vertical gap inside a column) start at 0 at the borders.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "profile/affine_states.h"
#include "profile/lane_ops.h"
#include "score/lane_scan.h"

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

// The work rows and the profile of a local run as lanes of T; the rows start at 0.
template <class T> struct LocalRows {
    T *h_load, *h_store, *e;
    const T *profile;
    template <class U>
    LocalRows(StripedAffineState<U> &s, std::size_t row)
        : h_load(reinterpret_cast<T *>(s.h_load.data())),
          h_store(reinterpret_cast<T *>(s.h_store.data())), e(reinterpret_cast<T *>(s.e.data())),
          profile(reinterpret_cast<const T *>(s.profile.data())) {
        for (std::size_t k = 0; k < row; ++k)
            h_load[k] = h_store[k] = e[k] = 0;
    }
};

// What a run on lanes narrower than the encoder's width returns when its cells came too near
// the top of the lanes to be trusted: the score needs wider lanes.
inline constexpr std::int64_t saturated_score = -1;

// Whether a local affine run on lanes of T holds these scores (no gap value positive): every
// score fits T, and so does gap_open + gap_extend, the lowest value a vertical gap adds up to
// before the opening from H wins over it. Such a run then reaches every real cell exactly until
// its best score nears the lane maximum, which it reports as `saturated_score`.
template <class T>
bool narrow_local_lanes_hold(std::int64_t match, std::int64_t mismatch, std::int64_t gap_open,
                             std::int64_t gap_extend) {
    constexpr std::int64_t low = std::numeric_limits<T>::min(),
                           high = std::numeric_limits<T>::max();
    auto fits = [](std::int64_t v) { return v >= low && v <= high; };
    return gap_open <= 0 && gap_extend <= 0 && fits(match) && fits(mismatch) && gap_open >= low &&
           gap_extend >= low && gap_open + gap_extend >= low;
}

// The largest lane value of a profile: no cell gains more than it from a diagonal step.
template <class L>
std::int64_t profile_maximum(const typename L::Unsigned *profile, std::size_t elements) {
    typename L::Vec top = L::broadcast(L::minimum);
    for (std::size_t k = 0; k < elements; k += L::lanes)
        top = L::max(top, L::load(profile + k));
    return L::hmax(top);
}

// The edge between a block of the query and the block above it, one entry per target column:
// H and F leaving the last position of the block above on entry, of this block on return (the
// last block writes nothing). `best` carries the best score from block to block.
template <class T> struct QueryBlockEdge {
    T *h;
    T *f;
    bool last;
    std::int64_t best;
};

// The lane carry of the extending run (lazy F): after a column's main pass the vertical gap
// leaving the bottom of each lane enters the top of the lane above, and raises the cells it
// beats until it dies. The first `deferred` segments are left to the next column, which takes
// the gap they are owed as it reads them.
template <class L, std::size_t deferred> struct ExtendingLaneCarry {
    using T = typename L::Lane;
    using Vec = typename L::Vec;
    static constexpr bool saturating = sizeof(T) <= 2;
    static constexpr int lanes = L::lanes;
    std::size_t S;
    Vec vo, vx, open_cost, zero;
    // A penalty beyond the lane range is held at the lane minimum, so that the zeros shifted
    // into the low lanes stay below every carry.
    Vec step_penalties[5];

    ExtendingLaneCarry(std::size_t segments, T o, T x)
        : S(segments), vo(L::broadcast(o)), vx(L::broadcast(x)), open_cost(L::broadcast(T(-o))),
          zero(L::zero()) {
        scan_penalties<L>(step_penalties, x, S);
    }

    // Whether a carry may live through a whole lane: c[k - 1] + S * x > c[k] in some lane
    // (otherwise each lane's carry is the one from the lane just below).
    [[gnu::always_inline]] bool through_lane(Vec c) const {
        return L::any_gt(L::add_saturate(L::shift_up(c), step_penalties[0]), c);
    }
    // max(h + gap_open, 0): a carry at or below it entering the next segment raises nothing
    // further down
    [[gnu::always_inline]] Vec open_floor(Vec h) const {
        if constexpr (saturating)
            return L::sub_unsigned_saturate(h, open_cost);
        else
            return L::max(L::add(h, vo), zero);
    }
    // Raises the row from segment i by the carry c entering it, until c dies in every lane.
    [[gnu::always_inline]] void raise_from(T *h_store, std::size_t i, Vec c) const {
        for (; i < S; ++i) {
            const Vec h = L::load(h_store + i * lanes);
            L::store(h_store + i * lanes, L::max(h, c));
            c = L::add_saturate(c, vx);
            if (!L::any_gt(c, open_floor(h)))
                break;
        }
    }
    // c[k]: the vertical gap entering the top of lane k from the lane below, given the F
    // leaving each lane; exact even when some carry lives through a whole lane.
    [[gnu::always_inline]] Vec exact_carry(Vec f) const {
        const Vec c = L::shift_up(f);
        return through_lane(c) ? local_lane_carry<L>(f, step_penalties) : c;
    }
    // The gap owed to each deferred segment by the carry c entering segment 0.
    [[gnu::always_inline]] void owe(Vec *owed, Vec c) const {
        owed[0] = c;
        for (std::size_t k = 1; k < deferred; ++k)
            owed[k] = L::add_saturate(owed[k - 1], vx);
    }
    // The carry after the main pass of a column that left F in f.
    [[gnu::always_inline]] void carry(T *h_store, Vec f, Vec *owed, bool defer) const {
        // c[k] as the lane just below gives it, exact unless some carry lives through a
        // whole lane
        Vec c = L::shift_up(f);
        if (defer) {
            owe(owed, c);
            const Vec after = L::add_saturate(owed[deferred - 1], vx);
            const Vec h = L::load(h_store + (deferred - 1) * lanes);
            if (L::any_gt(after, open_floor(h))) {
                if (through_lane(c))
                    owe(owed, local_lane_carry<L>(f, step_penalties));
                raise_from(h_store, deferred, L::add_saturate(owed[deferred - 1], vx));
            }
        } else {
            if (through_lane(c))
                c = local_lane_carry<L>(f, step_penalties);
            if (L::any_gt(c, zero))
                raise_from(h_store, 0, c);
        }
    }
    // F leaving the bottom of the top lane: its own, or the carry entering it run through the
    // whole lane.
    [[gnu::always_inline]] T leaving_bottom(Vec f) const {
        const Vec leaving = L::max(f, L::add_saturate(exact_carry(f), step_penalties[0]));
        return L::extract(leaving, lanes - 1);
    }
};

// The local score when extending never costs more than opening (gap_open <= gap_extend <= 0).
// A gap is then never reopened: E and F take their openings from H before F raises it (a
// vertical-then-horizontal gap scores what the horizontal-then-vertical one does), and F alone
// runs down the column. `profile_max` is the largest profile value. Three things keep the
// column loop short:
// - On 8- and 16-bit lanes E is held at 0 or more by an unsigned saturating subtraction, which
//   keeps H at 0 or more without a clamp; F, which only raises H, may go below 0.
// - The best H is not watched in every column. A column's largest H exceeds the previous
//   column's by at most max(profile_max, 0): a diagonal gains at most profile_max, E never
//   exceeds the H it leaves, and F never exceeds the H it descends from. While that bound stays
//   at or below the best score, a column runs without the maximum.
// - The vertical gap entering each lane from the one below is carried after the main pass. It
//   raises cells of this column only, and a raised cell matters only as a diagonal of the next
//   column: its E and F openings are beaten by extensions (o <= x) and it never exceeds the H
//   it descends from. So the first `deferred` segments are not raised in the row; the next
//   column raises its diagonals there as it reads them. Only a carry that outlives them takes
//   a branch; unless one does, no carry runs through a whole lane either.
// A `narrow` run (lanes narrower than the score bound, scores that narrow_local_lanes_hold)
// returns `saturated_score` once its best H reaches the lane maximum less profile_max: until
// then no real cell's diagonal sum can pass the maximum, F and E stay at or above
// gap_open + gap_extend and 0, and the few additions that can run lower saturate. Spare lanes
// may wrap, but no real cell reads them.
// With an `edge` the state holds one block of a long query, whose rows stay in the first-level
// cache: H and F of the block above enter lane 0 at the top of each column, and the block's own
// leave through the edge. A block other than the last has no spare lanes.
template <class Ops, class U, std::size_t FixedSegments = 0>
std::int64_t sw_affine_extending_run(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                     std::size_t count, std::int64_t profile_max, bool narrow,
                                     QueryBlockEdge<std::make_signed_t<U>> *edge = nullptr) {
    using T = std::make_signed_t<U>;
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr int lanes = L::lanes;
    constexpr bool saturating = sizeof(T) <= 2;
    constexpr std::size_t deferred = 2;
    const std::size_t S = FixedSegments ? FixedSegments : s.segments;
    LocalRows<T> rows(s, S * lanes);
    T *h_load = rows.h_load, *h_store = rows.h_store, *e = rows.e;
    const T *profile = rows.profile;

    const T o = T(s.gap_open), x = T(s.gap_extend);
    const Vec vo = L::broadcast(o), vx = L::broadcast(x), zero = L::zero();
    // Extension as an unsigned saturating subtraction (8 and 16 bits).
    const Vec extend_cost = L::broadcast(T(-x));
    // the most a column's largest H can exceed the previous column's
    const Vec rise = L::broadcast(T(profile_max > 0 ? profile_max : 0));
    const RealLanes real = real_lanes(s.query_length, S, lanes);
    const Vec before_mask = low_lanes_mask<L>(real.lanes_before);
    const Vec after_mask = low_lanes_mask<L>(real.lanes_after);
    const ExtendingLaneCarry<L, deferred> lane_carry(S, o, x);

    const bool defer = S > deferred;
    Vec owed[deferred]; // the vertical gap the previous column still owes segment i
    for (std::size_t k = 0; k < deferred; ++k)
        owed[k] = zero;
    const T *P = profile;
    Vec diag, f, top_before, top_after;
    // from the edge: H of the block above at the previous column, F entering this one
    Vec above = zero, entering = zero;
    const Vec lane_zero = low_lanes_mask<L>(1);
    // One segment. hp is H before F; H >= 0 since E >= 0 (8, 16 bits) or by the clamp.
    auto step = [&]<bool watch>(std::size_t i, Vec & top) __attribute__((always_inline)) {
        const Vec ei = L::load(e + i * lanes);
        Vec hp = L::max(L::add(diag, L::load(P + i * lanes)), ei);
        if constexpr (!saturating)
            hp = L::max(hp, zero);
        L::store(h_store + i * lanes, L::max(hp, f));
        if constexpr (watch)
            top = L::max(top, hp); // F never lifts H above the H it descends from
        const Vec ho = L::add(hp, vo);
        if constexpr (saturating)
            L::store(e + i * lanes, L::max(L::sub_unsigned_saturate(ei, extend_cost), ho));
        else
            L::store(e + i * lanes, L::max(L::add(ei, vx), ho));
        f = L::max(L::add(f, vx), ho);
    };
    // The main pass of one column; `watch` keeps its largest H in top_before / top_after.
    auto column = [&]<bool watch>() __attribute__((always_inline)) {
        // diag = H of the previous column one position up: lane k takes lane k - 1 of the
        // last segment, lane 0 the zero border
        diag = L::shift_up(L::load(h_load + (S - 1) * lanes), above);
        f = L::bits_and(entering, lane_zero);
        std::size_t i = 0;
        if (defer) {
            for (; i < deferred; ++i) {
                if (i < real.split)
                    step.template operator()<watch>(i, top_before);
                else
                    step.template operator()<watch>(i, top_after);
                diag = L::max(L::load(h_load + i * lanes), owed[i]);
            }
        }
        if constexpr (watch) {
#pragma GCC unroll 4
            for (; i < real.split; ++i) {
                step.template operator()<true>(i, top_before);
                diag = L::load(h_load + i * lanes);
            }
        }
#pragma GCC unroll 4
        for (; i < S; ++i) {
            step.template operator()<watch>(i, top_after);
            diag = L::load(h_load + i * lanes);
        }
    };

    // best: the best H so far, in every lane; bound: per lane, at least every H of the column
    Vec best = edge ? L::broadcast(T(edge->best)) : zero, bound = zero;
    const std::int64_t ceiling = std::int64_t(L::maximum) - std::max<std::int64_t>(profile_max, 0);
    bool watch = profile_max > 0;
    T h_above = 0; // the edge's H of the previous column, before this block wrote its own
    for (std::size_t t = 0; t < count; ++t) {
        P = profile + offsets[t];
        Vec lifted = bound;
        if (edge) {
            // A column's H also rises from the diagonal of the block above and takes the
            // vertical gap entering it, neither above the best score
            above = L::broadcast(h_above);
            h_above = edge->h[t];
            entering = L::broadcast(edge->f[t]);
            lifted = L::max(L::add(L::max(bound, above), rise), entering);
            watch = L::any_gt(lifted, best);
        }
        if (watch) {
            top_before = top_after = zero;
            column.template operator()<true>();
            bound =
                L::max(L::bits_and(top_before, before_mask), L::bits_and(top_after, after_mask));
            if (edge)
                bound = L::max(bound, entering);
            if (L::any_gt(bound, best)) {
                best = L::broadcast(L::hmax(bound));
                if (narrow && L::extract(best, 0) >= ceiling)
                    return saturated_score;
            }
        } else {
            column.template operator()<false>();
            bound = edge ? lifted : L::add(bound, rise);
        }
        watch = L::any_gt(L::add(bound, rise), best);
        lane_carry.carry(h_store, f, owed, defer);
        if (edge && !edge->last) {
            edge->f[t] = lane_carry.leaving_bottom(f);
            edge->h[t] = L::extract(L::load(h_store + (S - 1) * lanes), lanes - 1);
        }
        std::swap(h_load, h_store);
    }
    if (edge)
        edge->best = L::extract(best, 0);
    return L::extract(best, 0);
}

// The local score when a gap value is positive or extending costs more than opening: H feeds
// every opening, and F is carried across the lanes one lane per sweep. The diagonal sum
// saturates, so a `narrow` run whose real cells reached the lane maximum holds it in its best
// score and returns `saturated_score`.
template <class Ops, class U>
std::int64_t sw_affine_reopening_run(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                     std::size_t count, bool narrow) {
    using T = std::make_signed_t<U>;
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr int lanes = L::lanes;
    const std::size_t S = s.segments;
    LocalRows<T> rows(s, S * lanes);
    T *h_load = rows.h_load, *h_store = rows.h_store, *e = rows.e;
    const T *profile = rows.profile;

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
    const bool positive = o > 0 || x > 0;
    for (std::size_t t = 0; t < count; ++t) {
        const T *P = profile + offsets[t];
        Vec f = zero;
        Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes));
        auto column_step = [&](std::size_t i, Vec &best) {
            Vec ei = L::load(e + i * lanes);
            Vec h =
                L::max(L::max(L::add_saturate(diag, L::load(P + i * lanes)), ei), L::max(f, zero));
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
    const Vec before_mask = low_lanes_mask<L>(real.lanes_before);
    const Vec after_mask = low_lanes_mask<L>(real.lanes_after);
    const Vec counted = L::max(L::select(L::eq(before_mask, zero), zero, best_before),
                               L::select(L::eq(after_mask, zero), zero, best_after));
    const T top = L::hmax(counted);
    if (narrow && top == L::maximum)
        return saturated_score;
    return top > 0 ? std::int64_t(top) : 0;
}

// `narrow`: the lanes are narrower than the score bound (see narrow_local_lanes_hold); the
// run may then return `saturated_score`.
template <class Ops, class U, bool Q1024>
std::int64_t sw_affine_striped_kernel(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                      std::size_t count, std::int64_t profile_max,
                                      bool narrow = false) {
    if (s.segments == 0 || count == 0)
        return 0;
    const auto o = std::make_signed_t<U>(s.gap_open), x = std::make_signed_t<U>(s.gap_extend);
    if (!(o <= 0 && x <= 0 && o <= x))
        return sw_affine_reopening_run<Ops, U>(s, offsets, count, narrow);
    if constexpr (Q1024 && sizeof(U) == 4) {
        if (s.query_length == 1024)
            return sw_affine_extending_run<Ops, U, 128>(s, offsets, count, profile_max, false);
    }
    return sw_affine_extending_run<Ops, U>(s, offsets, count, profile_max, narrow);
}

template <class Ops, class U> std::int64_t state_profile_maximum(const StripedAffineState<U> &s) {
    using L = LaneOps<Ops, std::make_signed_t<U>>;
    return profile_maximum<L>(s.profile.data(), s.profile.size());
}

template <class Ops, class U, bool Q1024>
std::int64_t sw_affine_striped_kernel(StripedAffineState<U> &s, const std::uint64_t *offsets,
                                      std::size_t count, bool narrow = false) {
    if (s.segments == 0 || count == 0)
        return 0;
    return sw_affine_striped_kernel<Ops, U, Q1024>(s, offsets, count, state_profile_maximum<Ops>(s),
                                                   narrow);
}

// Queries of more than 384 segments run in blocks of 256 (extending regime only), so that a
// block's rows and its profile row, 32 KB in all, stay in the first-level cache.
inline constexpr std::size_t query_block_segments = 256;

template <class U>
bool runs_in_query_blocks(std::size_t query_length, std::int64_t gap_open,
                          std::int64_t gap_extend) {
    return gap_open <= gap_extend && gap_extend <= 0 && query_length > 384 * lanes_of<U>;
}

// The local score of one pair, the query cut into blocks that pass H and F down their edge.
template <class Ops, class U>
std::int64_t sw_affine_blocked_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend, bool narrow) {
    using T = std::make_signed_t<U>;
    constexpr std::size_t block = query_block_segments * lanes_of<U>;
    const std::size_t m = pair.query_channels.size(), n = pair.target_channels.size();
    if (n == 0)
        return 0;
    AlignedVector<T> h(n, 0), f(n, 0);
    QueryBlockEdge<T> edge{h.data(), f.data(), false, 0};
    std::int64_t score = 0;
    for (std::size_t start = 0; start < m && score != saturated_score; start += block) {
        const std::size_t end = std::min(m, start + block);
        const FarrarPair part = query_slice(pair, start, end);
        edge.last = end == m;
        StripedAffineState<U> s =
            build_affine_state<U>(part, match, mismatch, gap_open, gap_extend);
        score = sw_affine_extending_run<Ops, U>(s, s.target_row_offsets.data(), n,
                                                state_profile_maximum<Ops>(s), narrow, &edge);
    }
    return score;
}

// The local score of target i of a batch state (0 past its offset lists).
template <class Ops, class U, bool Q1024>
std::int64_t sw_affine_batch_target(StripedAffineBatchState<U> &b, std::size_t i,
                                    std::int64_t profile_max, bool narrow) {
    StripedAffineState<U> &s = b.state;
    s.target_length = b.target_lengths[i];
    if (i >= b.per_target_offsets.size())
        return 0;
    return sw_affine_striped_kernel<Ops, U, Q1024>(
        s, b.per_target_offsets[i].data(), b.per_target_offsets[i].size(), profile_max, narrow);
}

// One local score per target of a batch state, into out[0 .. targets).
template <class Ops, class U, bool Q1024>
void sw_affine_striped_batch(StripedAffineBatchState<U> &b, std::int64_t *out,
                             bool narrow = false) {
    const std::int64_t profile_max = state_profile_maximum<Ops>(b.state);
    for (std::size_t i = 0; i < b.target_lengths.size(); ++i)
        out[i] = sw_affine_batch_target<Ops, U, Q1024>(b, i, profile_max, narrow);
}

} // namespace tarnwick::TARNWICK_ISA
