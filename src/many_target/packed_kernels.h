// Many-target kernels over packed targets: each target of at most 64 bytes is the pattern of one
// lane of 8, 16, 32 or 64 bits, and the query is the text that every lane reads. The text is the
// same for all lanes, so every lane of every group ends with it, each step loads one table row
// per group, contiguously, and several groups advance together to hide the step's latency.
#pragma once

#include <cstdint>

#include "many_target/kernel_table.h"
#include "many_target/packed_view.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including kernel headers"
#endif

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

template <int Bits> struct SignedLane;
template <> struct SignedLane<8> {
    using type = std::int8_t;
};
template <> struct SignedLane<16> {
    using type = std::int16_t;
};
template <> struct SignedLane<32> {
    using type = std::int32_t;
};
template <> struct SignedLane<64> {
    using type = std::int64_t;
};

// Calls f.template operator()<Bits>() with the lane width of a class: 8, 16, 32 or 64. The
// kernels run on worker threads, where no Python error can be raised, and the pack makes no
// other width, so there is no error case.
template <class F> [[gnu::always_inline]] inline void with_lane_bits(unsigned lane_bits, F &&f) {
    switch (lane_bits) {
    case 8:
        return f.template operator()<8>();
    case 16:
        return f.template operator()<16>();
    case 32:
        return f.template operator()<32>();
    default:
        return f.template operator()<64>();
    }
}

// Writes base + lane value of every lane of group g to out[index]. Lanes without a target repeat
// lane 0's index and are written before it, so no lane needs a test.
template <class Ops, int Bits>
[[gnu::always_inline]] inline void write_lane_values(const PackedClassView &cls, std::uint64_t g,
                                                     typename Ops::Vec values, std::int64_t base,
                                                     std::int64_t *out) {
    using Lane = typename SignedLane<Bits>::type;
    constexpr int lanes = 256 / Bits;
    alignas(32) Lane lane[lanes];
    Ops::store_bytes(lane, values);
    const std::uint32_t *index = cls.index + g * lanes;
    for (int k = lanes - 1; k >= 0; --k)
        out[index[k]] = base + lane[k];
}

// The horizontal deltas of a column from its D0 and the vertical deltas they leave, after
// Myers/Hyyro: ~HP = ~VN & (VP | D0), HN = VP & D0, shifted up with the top row's +1 entering
// bit 0 (as a 0 of ~HP'); VP = HN' | (~D0 & ~HP'), VN = D0 & HP'.
template <class Ops, int Bits>
[[gnu::always_inline]] inline void
advance_vertical_deltas(typename Ops::Vec &vp, typename Ops::Vec &vn, typename Ops::Vec d0) {
    auto nhp = Ops::andnot_or(vn, vp, d0);
    auto hn = Ops::and_(vp, d0);
    nhp = Ops::template add_n<Bits>(nhp, nhp);
    hn = Ops::template add_n<Bits>(hn, hn);
    vp = Ops::or_andnot(hn, d0, nhp);
    vn = Ops::andnot(nhp, d0);
}

// The distance minus the text length: the vertical deltas of the last column summed over the
// target's positions. Bits above a lane's target length only ever receive carries from below,
// so they never disturb it.
template <class Ops, int Bits>
[[gnu::always_inline]] inline typename Ops::Vec
vertical_delta_sum(typename Ops::Vec vp, typename Ops::Vec vn, typename Ops::Vec mask) {
    return Ops::template sub_n<Bits>(Ops::template popcount_n<Bits>(Ops::and_(vp, mask)),
                                     Ops::template popcount_n<Bits>(Ops::and_(vn, mask)));
}

// Levenshtein in one lane per target.
template <class Ops, int Bits> struct LevenshteinPackedStep {
    using Vec = typename Ops::Vec;
    Vec vp, vn;

    [[gnu::always_inline]] void start() {
        vp = Ops::ones();
        vn = Ops::zero();
    }
    [[gnu::always_inline]] void step(Vec pm) {
        // D0 = ((X & VP) + VP) ^ VP | X with X = PM | VN
        const Vec x = Ops::or_(pm, vn);
        advance_vertical_deltas<Ops, Bits>(
            vp, vn, Ops::xor_or(Ops::template add_n<Bits>(Ops::and_(x, vp), vp), vp, x));
    }
    [[gnu::always_inline]] Vec value(Vec mask) const {
        return vertical_delta_sum<Ops, Bits>(vp, vn, mask);
    }
};

// Restricted Damerau-Levenshtein after Hyyro: the Levenshtein step with the transposition term
// TR = ((~D0' & PM) << 1) & PM' of the previous column.
template <class Ops, int Bits> struct DamerauLevenshteinPackedStep {
    using Vec = typename Ops::Vec;
    Vec vp, vn, d0_prev, pm_prev;

    [[gnu::always_inline]] void start() {
        vp = Ops::ones();
        vn = Ops::zero();
        d0_prev = Ops::zero();
        pm_prev = Ops::zero();
    }
    [[gnu::always_inline]] void step(Vec pm) {
        const Vec swapped = Ops::andnot(d0_prev, pm);
        const Vec tr = Ops::and_(Ops::template add_n<Bits>(swapped, swapped), pm_prev);
        const Vec sum = Ops::template add_n<Bits>(Ops::and_(pm, vp), vp);
        const Vec d0 = Ops::or3(Ops::xor_or(sum, vp, tr), pm, vn);
        d0_prev = d0;
        pm_prev = pm;
        advance_vertical_deltas<Ops, Bits>(vp, vn, d0);
    }
    [[gnu::always_inline]] Vec value(Vec mask) const {
        return vertical_delta_sum<Ops, Bits>(vp, vn, mask);
    }
};

// Indel from the bit-parallel LCS: cleared bits of V are target positions in the common
// subsequence, so the distance is n + m - 2 LCS = n - m + 2 |V|, |V| over the target's bits.
template <class Ops, int Bits> struct IndelPackedStep {
    using Vec = typename Ops::Vec;
    Vec v;

    [[gnu::always_inline]] void start() { v = Ops::ones(); }
    [[gnu::always_inline]] void step(Vec pm) {
        // V' = (V + U) | (V - U) with U = V & PM; V - U = V & ~PM, one ternary operation
        // with the sum where the instruction set has them.
        const Vec u = Ops::and_(v, pm);
        v = Ops::or_andnot(Ops::template add_n<Bits>(v, u), pm, v);
    }
    [[gnu::always_inline]] Vec value(Vec mask) const {
        const Vec free = Ops::template popcount_n<Bits>(Ops::and_(v, mask));
        return Ops::template sub_n<Bits>(Ops::template add_n<Bits>(free, free),
                                         Ops::template popcount_n<Bits>(mask));
    }
};

// G groups from g0 on against one query of n codes.
template <class Ops, int Bits, template <class, int> class Step, int G>
[[gnu::always_inline]] inline void
packed_distance_chunk(const PackedClassView &cls, std::uint64_t g0, const std::uint8_t *codes,
                      std::uint64_t n, std::int64_t *out) {
    Step<Ops, Bits> lanes[G];
    const std::uint8_t *table[G];
    for (int i = 0; i < G; ++i) {
        lanes[i].start();
        table[i] = cls.tables + (g0 + i) * cls.rows * packed_row_bytes;
    }
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t row = codes[j] * packed_row_bytes;
        for (int i = 0; i < G; ++i)
            lanes[i].step(Ops::load_bytes(table[i] + row));
    }
    for (int i = 0; i < G; ++i) {
        const auto mask = Ops::load_bytes(cls.masks + (g0 + i) * packed_row_bytes);
        write_lane_values<Ops, Bits>(cls, g0 + i, lanes[i].value(mask),
                                     static_cast<std::int64_t>(n), out);
    }
}

// Groups [g_begin, g_end) against every query of the tile: the groups' tables stay in the
// first-level cache while the queries pass over them.
template <class Ops, int Bits, template <class, int> class Step, int G>
void packed_distance_groups(const PackedClassView &cls, std::uint64_t g_begin, std::uint64_t g_end,
                            const PackedQueries<std::int64_t> &queries) {
    for (std::uint64_t r = 0; r < queries.count; ++r) {
        const std::uint8_t *codes = queries.codes[r];
        const std::uint64_t n = queries.lengths[r];
        std::int64_t *out = queries.out[r];
        std::uint64_t g = g_begin;
        for (; g + G <= g_end; g += G)
            packed_distance_chunk<Ops, Bits, Step, G>(cls, g, codes, n, out);
        for (; g < g_end; ++g)
            packed_distance_chunk<Ops, Bits, Step, 1>(cls, g, codes, n, out);
    }
}

// Four groups in flight cover the latency of a step's dependency chain (about ten operations);
// the transposition step keeps four vectors per group, so three fit the registers.
template <class Ops, int Bits>
void packed_distances_of_width(const PackedClassView &cls, PackedMetric metric,
                               std::uint64_t g_begin, std::uint64_t g_end,
                               const PackedQueries<std::int64_t> &queries) {
    switch (metric) {
    case PackedMetric::levenshtein:
        return packed_distance_groups<Ops, Bits, LevenshteinPackedStep, 4>(cls, g_begin, g_end,
                                                                           queries);
    case PackedMetric::damerau_levenshtein:
        return packed_distance_groups<Ops, Bits, DamerauLevenshteinPackedStep, 3>(cls, g_begin,
                                                                                  g_end, queries);
    default:
        return packed_distance_groups<Ops, Bits, IndelPackedStep, 4>(cls, g_begin, g_end, queries);
    }
}

template <class Ops>
void packed_distances(const PackedClassView &cls, PackedMetric metric, std::uint64_t g_begin,
                      std::uint64_t g_end, const PackedQueries<std::int64_t> &queries) {
    with_lane_bits(cls.lane_bits, [&]<int Bits>() {
        packed_distances_of_width<Ops, Bits>(cls, metric, g_begin, g_end, queries);
    });
}

// Jaro of G groups against one query of n <= 256 codes. Each query position, in order, takes
// the lowest free target position of its window holding the same byte (the window is a
// sliding bit mask: shifted up each step, with bit 0 added while the window still reaches the
// target's start); a second pass pairs the k-th matched query and target positions.
template <class Ops, int Bits, int G>
[[gnu::always_inline]] inline void packed_jaro_chunk(const PackedClassView &cls, std::uint64_t g0,
                                                     const std::uint8_t *codes, std::uint64_t n,
                                                     const JaroQuotients &quotients, double *out) {
    using Vec = typename Ops::Vec;
    using Lane = typename SignedLane<Bits>::type;
    constexpr int lanes = 256 / Bits;
    const Vec zero = Ops::zero();
    const std::uint8_t *table[G];
    Vec used[G], window[G], reach[G];
    for (int i = 0; i < G; ++i) {
        table[i] = cls.tables + (g0 + i) * cls.rows * packed_row_bytes;
        // w = max(m, n) / 2 - 1 (0 below 2); n >= Bits bounds every lane's length m.
        Vec w;
        if (n >= static_cast<std::uint64_t>(Bits)) {
            w = Ops::template broadcast_n<Bits>(n / 2 - 1);
        } else {
            const Vec length = Ops::load_bytes(cls.lengths + (g0 + i) * packed_row_bytes);
            w = Ops::template dec_sat_n<Bits>(Ops::template half_n<Bits>(
                Ops::template max_small_n<Bits>(length, Ops::template broadcast_n<Bits>(n))));
        }
        window[i] = Ops::template low_bits_n<Bits>(
            Ops::template add_n<Bits>(w, Ops::template broadcast_n<Bits>(1)));
        reach[i] = w;
        used[i] = zero;
    }
    alignas(32) Vec unmatched[packed_jaro_max_query][G];
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t row = codes[j] * packed_row_bytes;
        for (int i = 0; i < G; ++i) {
            const Vec pm = Ops::load_bytes(table[i] + row);
            const Vec candidates = Ops::and_andnot(pm, window[i], used[i]);
            used[i] = Ops::or_(used[i],
                               Ops::and_(candidates, Ops::template sub_n<Bits>(zero, candidates)));
            unmatched[j][i] = Ops::template cmpeq_n<Bits>(candidates, zero);
            window[i] = Ops::or_(Ops::template add_n<Bits>(window[i], window[i]),
                                 Ops::template min1_n<Bits>(reach[i]));
            reach[i] = Ops::template dec_sat_n<Bits>(reach[i]);
        }
    }
    // The k-th matched query position meets the lowest target position still unpaired.
    Vec left[G], differing[G];
    for (int i = 0; i < G; ++i) {
        left[i] = used[i];
        differing[i] = zero;
    }
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t row = codes[j] * packed_row_bytes;
        for (int i = 0; i < G; ++i) {
            const Vec pm = Ops::load_bytes(table[i] + row);
            const Vec lowest = Ops::and_(left[i], Ops::template sub_n<Bits>(zero, left[i]));
            const Vec unequal = Ops::andnot(
                unmatched[j][i], Ops::template cmpeq_n<Bits>(Ops::and_(pm, lowest), zero));
            differing[i] = Ops::template sub_n<Bits>(differing[i], unequal);
            left[i] = Ops::xor_(left[i], Ops::andnot(unmatched[j][i], lowest));
        }
    }
    // ((c / m + c / n) + (c - t) / c) / 3 from looked-up quotients; c = 0 (also every empty
    // target) reads zeros, so only an empty query needs its own values.
    const double *ratio = quotients.ratio;
    for (int i = 0; i < G; ++i) {
        alignas(32) Lane matches[lanes], unequal_pairs[lanes], length[lanes];
        alignas(32) double value[lanes];
        Ops::store_bytes(matches, Ops::template popcount_n<Bits>(used[i]));
        Ops::store_bytes(unequal_pairs, differing[i]);
        Ops::store_bytes(length, Ops::load_bytes(cls.lengths + (g0 + i) * packed_row_bytes));
        if (n == 0) {
            for (int k = 0; k < lanes; ++k)
                value[k] = length[k] == 0 ? 1.0 : 0.0;
        } else {
            for (int k = 0; k < lanes; ++k) {
                const auto c = static_cast<std::uint64_t>(matches[k]);
                const auto m = static_cast<std::uint64_t>(length[k]);
                const auto t = static_cast<std::uint64_t>(unequal_pairs[k]) / 2;
                value[k] =
                    (ratio[c * 257 + m] + ratio[c * 257 + n]) + quotients.transposed[c * 33 + t];
            }
            for (int k = 0; k < lanes; k += 4)
                Ops::divide4(value + k, 3.0);
        }
        const std::uint32_t *index = cls.index + (g0 + i) * lanes;
        for (int k = lanes - 1; k >= 0; --k)
            out[index[k]] = value[k];
    }
}

template <class Ops, int Bits>
void packed_jaro_of_width(const PackedClassView &cls, std::uint64_t g_begin, std::uint64_t g_end,
                          const PackedQueries<double> &queries, const JaroQuotients &quotients) {
    constexpr int G = 4;
    for (std::uint64_t r = 0; r < queries.count; ++r) {
        const std::uint8_t *codes = queries.codes[r];
        const std::uint64_t n = queries.lengths[r];
        double *out = queries.out[r];
        std::uint64_t g = g_begin;
        for (; g + G <= g_end; g += G)
            packed_jaro_chunk<Ops, Bits, G>(cls, g, codes, n, quotients, out);
        for (; g < g_end; ++g)
            packed_jaro_chunk<Ops, Bits, 1>(cls, g, codes, n, quotients, out);
    }
}

// Jaro similarity of every query of the tile (each at most 256 bytes) against groups
// [g_begin, g_end) of the class.
template <class Ops>
void packed_jaro(const PackedClassView &cls, std::uint64_t g_begin, std::uint64_t g_end,
                 const PackedQueries<double> &queries, const JaroQuotients &quotients) {
    with_lane_bits(cls.lane_bits, [&]<int Bits>() {
        packed_jaro_of_width<Ops, Bits>(cls, g_begin, g_end, queries, quotients);
    });
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
