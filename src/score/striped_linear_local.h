// Local (Smith-Waterman) linear-gap score on a striped state: the query lies striped over the
// lanes, the target is consumed one column at a time, and vertical gaps that cross from one
// lane into the next are repaired by lazy-F sweeps (or, for a query of exactly 1024 positions,
// by one logarithmic lane scan and one correction pass). Requires TARNWICK_ISA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/channel_codes.h"
#include "frame/errors.h"
#include "profile/lane_ops.h"
#include "profile/striped_linear_state.h"
#include "score/lane_scan.h"
#include "score/lane_width.h"
#include "score/score_engine_entries.h"
#include "score/score_shortcuts.h"

namespace tarnwick::TARNWICK_ISA {

namespace striped_local_detail {

template <class L> using Unsigned = typename L::Unsigned;

template <class L>
void fill_rows(typename L::Unsigned *row, std::size_t vectors, typename L::Vec value) {
    for (std::size_t i = 0; i < vectors; ++i)
        L::store(row + i * L::lanes, value);
}

// The running maximum must not see lanes past the query end. Those tail lanes sit in the last
// min(S, tail count) segments; each of them gets the mask of its real lanes.
template <class L> struct TailMasks {
    using Mask = typename L::Mask;
    std::size_t first = 0; // first segment holding a tail lane
    Mask real[L::lanes];   // lanes of query positions, per masked segment

    TailMasks(std::size_t query_length, std::size_t segments) {
        const std::size_t tail = segments * L::lanes - query_length;
        const std::size_t masked = tail < segments ? tail : segments;
        first = segments - masked;
        alignas(32) Unsigned<L> bits[L::lanes];
        for (std::size_t i = first; i < segments; ++i) {
            for (int k = 0; k < L::lanes; ++k)
                bits[k] = i + k * segments < query_length ? 1 : 0;
            real[i - first] = L::gt(L::load(bits), L::zero());
        }
    }
};

// max(h - cost, 0) for h >= 0 and cost = -gap >= 0: an unsigned saturating subtraction on
// 8- and 16-bit lanes.
template <class L>
[[gnu::always_inline]] inline typename L::Vec gap_from(typename L::Vec h, typename L::Vec cost) {
    if constexpr (sizeof(typename L::Lane) <= 2)
        return L::sub_unsigned_saturate(h, cost);
    else
        return L::max(L::sub(h, cost), L::zero());
}

// One segment of a column's main pass with a gap of 0 or less. H = max(diag + profile, E, F),
// where E (carried in the e row) and F are the H beside and above plus gap, held at 0 or more,
// which keeps H at 0 or more without a clamp of its own; both equal H + gap of their cell,
// since H already holds them. `real` masks the lanes past the query out of the maximum;
// `owed` is a vertical gap the previous column still owes this segment (see below).
template <class L> struct LocalStep {
    using U = Unsigned<L>;
    using Vec = typename L::Vec;
    const U *h_load;
    U *h_store, *e;
    const U *row;
    Vec cost;

    template <bool masked = false, bool owing = false>
    [[gnu::always_inline]] void run(std::size_t i, Vec &diag, Vec &F, Vec &best,
                                    const typename L::Mask *real = nullptr,
                                    Vec owed = Vec{}) const {
        const std::size_t at = i * L::lanes;
        Vec up = L::load(h_load + at);
        if constexpr (owing)
            up = L::max(up, owed);
        Vec H = L::max(L::add(diag, L::load(row + at)), L::load(e + at));
        H = L::max(H, F);
        L::store(h_store + at, H);
        if constexpr (masked)
            best = L::max(best, L::select(*real, H, L::zero()));
        else
            best = L::max(best, H);
        F = gap_from<L>(H, cost);
        L::store(e + at, F);
        diag = up;
    }
};

// Raises the cells from segment `from` on by the vertical gap F entering it, until a segment
// that F raises nowhere (every later position already holds at least its predecessor plus
// gap). Returns whether it ran past the last segment, leaving in F the gap leaving it.
template <class L>
[[gnu::always_inline]] inline bool carry_down(Unsigned<L> *h_store, std::size_t from, std::size_t S,
                                              typename L::Vec &F, typename L::Vec cost) {
    for (std::size_t i = from; i < S; ++i) {
        const typename L::Vec H = L::load(h_store + i * L::lanes);
        if (!L::any_gt(F, H))
            return false;
        L::store(h_store + i * L::lanes, L::max(H, F));
        F = gap_from<L>(F, cost);
    }
    return true;
}

} // namespace striped_local_detail

// The columns of one target, `offsets` naming the profile row of each target position, in
// the three forms of the kernel.
template <class Ops, class T> struct LocalLinearColumns {
    using L = LaneOps<Ops, T>;
    using U = std::make_unsigned_t<T>;
    using Vec = typename L::Vec;
    using State = StripedLinearState<U>;
    using Step = striped_local_detail::LocalStep<L>;
    using Tail = striped_local_detail::TailMasks<L>;
    static constexpr std::size_t lanes = L::lanes;

    static void fill(U *row, std::size_t S, Vec value) {
        striped_local_detail::fill_rows<L>(row, S, value);
    }
    static Vec gap_from(Vec h, Vec cost) { return striped_local_detail::gap_from<L>(h, cost); }
    static bool carry_down(U *h_store, std::size_t from, std::size_t S, Vec &F, Vec cost) {
        return striped_local_detail::carry_down<L>(h_store, from, S, F, cost);
    }
    // The largest lane of the running maximum, or 0.
    static std::int64_t score_of(Vec best) {
        const T top = L::hmax(best);
        return top < 0 ? 0 : top;
    }

    static std::int64_t gap_at_most_zero(State &s, const std::uint64_t *offsets, std::size_t count);
    static std::int64_t positive_gap(State &s, const std::uint64_t *offsets, std::size_t count);
    static std::int64_t query_of_1024(State &s, const std::uint64_t *offsets, std::size_t count);
};

// A gap of 0 or less.
template <class Ops, class T>
std::int64_t LocalLinearColumns<Ops, T>::gap_at_most_zero(State &s, const std::uint64_t *offsets,
                                                          std::size_t count) {
    const std::size_t S = s.segments;
    U *h_load = s.h_load.data(), *h_store = s.h_store.data(), *e = s.e.data();
    const U *profile = s.profile.data();
    const Vec zero = L::zero(), cost = L::broadcast(static_cast<T>(-static_cast<T>(s.gap)));
    fill(h_load, S, zero);
    fill(h_store, S, zero);
    fill(e, S, zero);
    const Tail tail(s.query_length, S);
    // The vertical gap entering each lane from the one below is carried down after the main
    // pass. Its first two segments are not stored: the next column takes them as it reads them
    // (max with `owed` and owed plus gap), so the common carry that dies within two segments
    // costs no branch. Those cells feed only the next column's diagonal; their E, like every
    // raised cell's, need not follow (a vertical gap then a horizontal one scores as the other
    // order, which the next column reaches), and none exceeds the column's best.
    const bool defer = S >= 3 && tail.first >= 2;
    Vec owed = zero;
    Vec best = zero;
    for (std::size_t j = 0; j < count; ++j) {
        const Step step{h_load, h_store, e, profile + offsets[j], cost};
        // diag = H of the previous column one position up: lane k takes lane k - 1 of the
        // last segment, lane 0 the zero border.
        Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes)), F = zero;
        std::size_t i = 0;
        if (defer) {
            step.template run<false, true>(0, diag, F, best, nullptr, owed);
            step.template run<false, true>(1, diag, F, best, nullptr, gap_from(owed, cost));
            i = 2;
        }
#pragma GCC unroll 4
        for (; i < tail.first; ++i)
            step.run(i, diag, F, best);
        for (; i < S; ++i)
            step.template run<true>(i, diag, F, best, &tail.real[i - tail.first]);
        F = L::shift_up(F);
        bool through = true;
        if (defer) {
            owed = F;
            F = gap_from(gap_from(F, cost), cost);
            through = carry_down(h_store, 2, S, F, cost);
        }
        // At most one pass per lane boundary.
        for (std::size_t sweep = defer; through && sweep < lanes; ++sweep) {
            if (sweep)
                F = L::shift_up(F);
            through = carry_down(h_store, 0, S, F, cost);
        }
        std::swap(h_load, h_store);
    }
    return score_of(best);
}

// The columns of one target with a positive gap. E and F start at 0 from the border (a gap
// run that starts there earns nothing for its first symbol), E is carried in its own row, and
// all lane-count sweeps run, each raised cell entering the maximum.
template <class Ops, class T>
std::int64_t LocalLinearColumns<Ops, T>::positive_gap(State &s, const std::uint64_t *offsets,
                                                      std::size_t count) {
    const std::size_t S = s.segments;
    U *h_load = s.h_load.data(), *h_store = s.h_store.data(), *e = s.e.data();
    const U *profile = s.profile.data();
    const Vec zero = L::zero(), vgap = L::broadcast(static_cast<T>(s.gap));
    fill(h_load, S, zero);
    fill(h_store, S, zero);
    fill(e, S, zero);
    const Tail tail(s.query_length, S);
    auto keep = [&](Vec h, std::size_t i) {
        return i < tail.first ? h : L::select(tail.real[i - tail.first], h, zero);
    };
    Vec best = zero;
    for (std::size_t j = 0; j < count; ++j) {
        const U *row = profile + offsets[j];
        Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes));
        Vec F = zero;
        for (std::size_t i = 0; i < S; ++i) {
            const Vec E = L::load(e + i * lanes);
            Vec H = L::max(L::add(diag, L::load(row + i * lanes)), E);
            H = L::max(L::max(H, F), zero);
            L::store(h_store + i * lanes, H);
            best = L::max(best, keep(H, i));
            const Vec Hg = L::add(H, vgap);
            L::store(e + i * lanes, L::max(L::add(E, vgap), Hg));
            F = L::max(L::add(F, vgap), Hg);
            diag = L::load(h_load + i * lanes);
        }
        for (std::size_t sweep = 0; sweep < lanes; ++sweep) {
            F = L::shift_up(F);
            for (std::size_t i = 0; i < S; ++i) {
                const Vec H = L::max(L::load(h_store + i * lanes), F);
                L::store(h_store + i * lanes, H);
                best = L::max(best, keep(H, i));
                F = L::add(F, vgap);
            }
        }
        std::swap(h_load, h_store);
    }
    return score_of(best);
}

// A query of exactly 1024 positions fills every lane of S = 1024 / lanes segments; with S
// fixed the main pass unrolls, and the lazy-F sweeps become one scan over the lanes and one
// correction pass. Gap of 0 or less.
template <class Ops, class T>
std::int64_t LocalLinearColumns<Ops, T>::query_of_1024(State &s, const std::uint64_t *offsets,
                                                       std::size_t count) {
    constexpr std::size_t S = 1024 / lanes;
    U *h_load = s.h_load.data(), *h_store = s.h_store.data(), *e = s.e.data();
    const U *profile = s.profile.data();
    const T gap = static_cast<T>(s.gap);
    const Vec zero = L::zero(), vgap = L::broadcast(gap), cost = L::broadcast(T(-gap));
    fill(h_load, S, zero);
    fill(h_store, S, zero);
    fill(e, S, zero);
    Vec best = zero;
    // Penalties of crossing whole lanes: penalty[t] = gap x S x 2^t.
    Vec penalty[8];
    scan_penalties<L>(penalty, gap, S);
    for (std::size_t j = 0; j < count; ++j) {
        const U *row = profile + offsets[j];
        const Step step{h_load, h_store, e, row, cost};
        Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes)), F = zero;
#pragma GCC unroll 4
        for (std::size_t i = 0; i < S; ++i)
            step.run(i, diag, F, best);
        // v[k] = the best vertical gap that enters segment 0 of lane k by running through
        // whole lanes below it: max(0, F[i] + gap x S x (k - 1 - i)) over lanes i < k.
        Vec v = scan_lanes<L>(L::max(L::shift_up(F), zero), penalty, zero);
        if (L::any_gt(v, zero)) {
            for (std::size_t i = 0; i < S; ++i) {
                const Vec H = L::load(h_store + i * lanes);
                const bool raised = L::any_gt(v, H);
                const Vec R = L::max(H, v);
                L::store(h_store + i * lanes, R);
                best = L::max(best, R);
                v = L::add(v, vgap);
                if (!raised)
                    break;
            }
        }
        std::swap(h_load, h_store);
    }
    return score_of(best);
}

// The score of a state's query against the target its offsets describe: the stored
// closed-form score when it applies, 0 for an empty side, else the striped columns.
// `unrolled_1024` enables the 1024-position form (the AVX2 build).
template <class Ops, class T, bool unrolled_1024>
std::int64_t sw_linear_striped_kernel(StripedLinearState<std::make_unsigned_t<T>> &s,
                                      const std::uint64_t *offsets, std::size_t count) {
    if (s.cached)
        return s.cached_score;
    if (s.segments == 0 || count == 0)
        return 0;
    const T gap = static_cast<T>(s.gap);
    using Columns = LocalLinearColumns<Ops, T>;
    if (gap > 0)
        return Columns::positive_gap(s, offsets, count);
    if constexpr (unrolled_1024 && sizeof(T) <= 4) {
        constexpr std::size_t lanes = LaneOps<Ops, T>::lanes;
        if (s.query_length == 1024 && s.segments == 1024 / lanes)
            return Columns::query_of_1024(s, offsets, count);
    }
    return Columns::gap_at_most_zero(s, offsets, count);
}

template <class Ops, class T, bool unrolled_1024>
std::int64_t sw_linear_striped_kernel(StripedLinearState<std::make_unsigned_t<T>> &s) {
    return sw_linear_striped_kernel<Ops, T, unrolled_1024>(s, s.target_row_offsets.data(),
                                                           s.target_row_offsets.size());
}

// kernel(state, offsets, count) once per target of a batch, in target order, into
// out[0 .. targets). Each target's length and shortcut (of the kernel's kind) are loaded into
// the embedded state; its row offsets are read in place.
template <class U, class Kernel>
void striped_batch_scores(StripedLinearBatchState<U> &b,
                          const AlignedVector<ScoreShortcut> &shortcuts, std::int64_t *out,
                          Kernel kernel) {
    auto &s = b.state;
    for (std::size_t i = 0; i < b.target_lengths.size(); ++i) {
        s.target_length = b.target_lengths[i];
        s.cached_score = shortcuts[i].score;
        s.cached = shortcuts[i].known;
        const bool has_offsets = i < b.per_target_offsets.size();
        const RowOffsets *offsets = has_offsets ? &b.per_target_offsets[i] : nullptr;
        out[i] = kernel(s, offsets ? offsets->data() : nullptr, offsets ? offsets->size() : 0);
    }
}

// One local score per target, in target order, into out[0 .. targets).
template <class Ops, class T, bool unrolled_1024>
void sw_linear_striped_batch(StripedLinearBatchState<std::make_unsigned_t<T>> &b,
                             std::int64_t *out) {
    striped_batch_scores(
        b, b.shortcuts, out, [](auto &s, const std::uint64_t *offsets, std::size_t count) {
            return sw_linear_striped_kernel<Ops, T, unrolled_1024>(s, offsets, count);
        });
}

// Local score of one pair: the state of the pair's width (automatic layout, window 64,
// variant 0, no preference for position rows), the kernel, then the state is freed.
template <class Ops, bool avx2_family>
std::int64_t
LinearLocalEntries<Ops, avx2_family>::farrar_score(const FarrarPair &pair, std::int64_t match,
                                                   std::int64_t mismatch, std::int64_t gap) {
    return with_lane_type(pair.width, "unsupported Farrar score width", [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        const ScoreShortcut shortcut = farrar_sw_score_shortcut(
            pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), match, mismatch, gap);
        StripedLinearState<U> s = build_linear_state<U, avx2_family>(
            pair, match, mismatch, gap, layout_automatic, 64, 0, false, shortcut);
        return sw_linear_striped_kernel<Ops, T, avx2_family>(s);
    });
}

// The batch state of the batch's width (automatic layout, window 64, variant 0, both kinds'
// shortcuts), handed to run.template operator()<T>(state) and freed after it; the local and
// the global batch scores differ only in the run.
template <class Run>
void with_farrar_batch_state(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap, Run run) {
    with_lane_type(batch.width, "unsupported batch Farrar score width", [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        StripedLinearBatchState<U> b = build_linear_batch_state<U>(
            batch, match, mismatch, gap, layout_automatic, 64, 0, &farrar_linear_score_shortcuts);
        run.template operator()<T>(b);
    });
}

// Local scores of a batch, one per target in target order, into out[0 .. targets).
template <class Ops>
void LinearLocalBatchEntries<Ops>::farrar_batch(const FarrarBatch &batch, std::int64_t match,
                                                std::int64_t mismatch, std::int64_t gap,
                                                std::int64_t *out) {
    with_farrar_batch_state(batch, match, mismatch, gap, [&]<class T>(auto &b) {
        sw_linear_striped_batch<Ops, T, true>(b, out);
    });
}

} // namespace tarnwick::TARNWICK_ISA
