// Bit-parallel Levenshtein distance (Myers/Hyyro) of one byte query of up to 256 bytes against
// many byte targets, four targets per vector.
#pragma once

#include <cstdint>

#include "many_target/column_driver.h"
#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// Word-major pattern table: entry w * 256 + b has bit (i mod 64) set for every query position i
// of word w (i div 64 = w) holding byte b.
inline void build_word_major_table(const std::uint8_t *query, std::uint64_t query_length, int words,
                                   std::uint64_t *table) {
    for (int e = 0; e < words * 256; ++e)
        table[e] = 0;
    for (std::uint64_t i = 0; i < query_length; ++i)
        table[(i / 64) * 256 + query[i]] |= std::uint64_t{1} << (i % 64);
}

// Low `bits` bits set (0 to 64).
inline std::uint64_t low_bits(std::uint64_t bits) {
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Shared by every group of a call: the pattern table and the query's shape.
template <class Ops> struct LevenshteinSetup {
    const std::uint64_t *table;
    std::uint64_t query_length;
    std::uint64_t last_positions; // bits of the last word; 0 only for an empty query
    const std::uint64_t *cutoffs;
};

// One group's lanes with W query words; with Transpositions (one word only) the restricted
// Damerau-Levenshtein step after Hyyro, which adds TR = ((~D0' & PM) << 1) & PM' to D0. Without
// cutoffs the score is not tracked: a lane's
// VP/VN freeze once its target has ended, and its distance is then n + |VP| - |VN| over the
// query's bits (the last row of the column, D[0][n] = n plus the vertical deltas). With cutoffs
// the score of the last row is tracked for the early stop; scores and bounds are kept with the
// top bit flipped so that unsigned tests are single signed compares.
template <class Ops, int W, bool WithCutoffs, bool Transpositions = false> struct LevenshteinLanes {
    static_assert(W == 1 || !Transpositions);
    using Vec = typename Ops::Vec;
    using Setup = LevenshteinSetup<Ops>;
    using Out = std::int64_t;
    // Measured: a second group in flight pays for short steps only; with cutoffs the early
    // stop of each group alone, and with three or four words the registers, weigh more.
    static constexpr bool paired = W <= 2 && !WithCutoffs;

    const std::uint64_t *table;
    typename Ops::Count high;
    Vec vp[W], vn[W];
    Vec length_f;
    Vec score_f, bound_f, finished;
    Vec d0_prev, pm_prev; // the previous column's D0 and pattern entry (transpositions)

    [[gnu::always_inline]] LevenshteinLanes(const Setup &setup, const TargetGroup &group,
                                            std::uint64_t start)
        : table(setup.table) {
        high = Ops::shift_count(setup.last_positions == 0 ? 63 : setup.last_positions - 1);
        for (int w = 0; w < W; ++w) {
            vp[w] = w == W - 1 ? Ops::broadcast(low_bits(setup.last_positions)) : Ops::ones();
            vn[w] = Ops::zero();
        }
        length_f = Ops::flip_top(Ops::load(group.lengths));
        if constexpr (Transpositions) {
            d0_prev = Ops::zero();
            pm_prev = Ops::zero();
        }
        if constexpr (WithCutoffs) {
            alignas(32) std::uint64_t lane_bound[4] = {0, 0, 0, 0};
            for (std::uint64_t k = 0; k < group.lanes; ++k)
                lane_bound[k] = initial_cutoff_bound(setup.cutoffs[start + k], group.lengths[k]);
            bound_f = Ops::flip_top(Ops::load(lane_bound));
            score_f = Ops::flip_top(Ops::broadcast(setup.query_length));
            finished = Ops::zero();
        }
    }

    template <bool Masked> [[gnu::always_inline]] void column(Vec symbols, Vec column_f) {
        const Vec one = Ops::broadcast(1);
        const Vec all = Ops::ones();
        typename Ops::Mask active{};
        if constexpr (Masked)
            active = Ops::gt_mask(length_f, column_f);

        // Carries between words: the addition's (as a lane mask), then the top bits of ~HP
        // and HN (~HP enters word 0 as 0: the top row always steps up by one).
        Vec add_carry = Ops::zero();
        Vec nhp_carry = Ops::zero();
        Vec hn_carry = Ops::zero();
        for (int w = 0; w < W; ++w) {
            const Vec pm = Ops::gather(table + 256 * w, symbols);
            Vec d0;
            if constexpr (Transpositions) {
                // D0 = ((PM & VP) + VP) ^ VP | TR | PM | VN
                const Vec tr = Ops::and_(Ops::shl1(Ops::andnot(d0_prev, pm)), pm_prev);
                const Vec sum = Ops::add(Ops::and_(pm, vp[w]), vp[w]);
                d0 = Ops::or3(Ops::xor_or(sum, vp[w], tr), pm, vn[w]);
                d0_prev = d0;
                pm_prev = pm;
            } else {
                // D0 = ((X & VP) + VP) ^ VP | X with X = PM | VN
                const Vec x = Ops::or_(pm, vn[w]);
                const Vec partial = Ops::add(vp[w], Ops::and_(x, vp[w]));
                const Vec sum = w == 0 ? partial : Ops::sub(partial, add_carry);
                if (w + 1 < W)
                    add_carry = Ops::or_(Ops::cmpgt_u(vp[w], partial),
                                         Ops::and_(add_carry, Ops::cmpeq(partial, all)));
                d0 = Ops::xor_or(sum, vp[w], x);
            }
            // ~HP = ~VN & (VP | D0);  HN = VP & D0
            const Vec nhp = Ops::andnot_or(vn[w], vp[w], d0);
            const Vec hn = Ops::and_(vp[w], d0);
            if constexpr (WithCutoffs) {
                if (w == W - 1) {
                    Vec up = Ops::andnot(Ops::shr(nhp, high), one);
                    Vec down = Ops::and_(Ops::shr(hn, high), one);
                    if constexpr (Masked) {
                        up = Ops::and_mask(up, active);
                        down = Ops::and_mask(down, active);
                    }
                    score_f = Ops::sub(Ops::add(score_f, up), down);
                }
            }
            // ~HP' = ~((HP << 1) | carry) = (~HP << 1) | ~carry; the top bits carry into the
            // next word.
            Vec nhp_shifted = Ops::shl1(nhp);
            Vec hn_shifted = Ops::shl1(hn);
            if (w > 0) {
                nhp_shifted = Ops::or_(nhp_shifted, nhp_carry);
                hn_shifted = Ops::or_(hn_shifted, hn_carry);
            }
            if (w + 1 < W) {
                nhp_carry = Ops::shr63(nhp);
                hn_carry = Ops::shr63(hn);
            }
            // VP = HN' | ~(D0 | HP') = HN' | (~D0 & ~HP');  VN = D0 & HP' = ~(~HP') & D0
            const Vec next_vp = Ops::or_andnot(hn_shifted, d0, nhp_shifted);
            const Vec next_vn = Ops::andnot(nhp_shifted, d0);
            if constexpr (Masked && !WithCutoffs) {
                vp[w] = Ops::blend(active, next_vp, vp[w]);
                vn[w] = Ops::blend(active, next_vn, vn[w]);
            } else {
                vp[w] = next_vp;
                vn[w] = next_vn;
            }
        }

        if constexpr (WithCutoffs) {
            // bound = cutoff + (length - 1 - j): past it, even a falling score ends above the
            // cutoff. A finished lane reports cutoff + 1 whatever its score does afterwards.
            Vec over = Ops::cmpgt_s(score_f, bound_f);
            if constexpr (Masked)
                over = Ops::and_mask(over, active);
            finished = Ops::or_(finished, over);
            bound_f = Ops::sub(bound_f, one);
        }
    }

    // Whether every lane is finished or past its length after `done` columns.
    [[gnu::always_inline]] bool stopped(std::uint64_t done) const {
        if constexpr (WithCutoffs) {
            const Vec done_f = Ops::broadcast(done ^ (std::uint64_t{1} << 63));
            return Ops::all_zero(Ops::andnot(finished, Ops::cmpgt_s(length_f, done_f)));
        }
        return false;
    }

    [[gnu::always_inline]] void write(const Setup &setup, const TargetGroup &group,
                                      std::uint64_t start, std::int64_t *out) const {
        if constexpr (WithCutoffs) {
            alignas(32) std::uint64_t lane_score[4], lane_finished[4];
            Ops::store(lane_score, Ops::flip_top(score_f));
            Ops::store(lane_finished, finished);
            for (std::uint64_t k = 0; k < group.lanes; ++k)
                out[start + k] = static_cast<std::int64_t>(
                    lane_finished[k] ? setup.cutoffs[start + k] + 1 : lane_score[k]);
        } else {
            alignas(32) std::uint64_t lane_vp[W][4], lane_vn[W][4];
            for (int w = 0; w < W; ++w) {
                Ops::store(lane_vp[w], vp[w]);
                Ops::store(lane_vn[w], vn[w]);
            }
            const std::uint64_t last_mask = low_bits(setup.last_positions);
            for (std::uint64_t k = 0; k < group.lanes; ++k) {
                std::uint64_t score = group.lengths[k];
                for (int w = 0; w < W; ++w) {
                    const std::uint64_t mask = w == W - 1 ? last_mask : ~std::uint64_t{0};
                    score += static_cast<std::uint64_t>(__builtin_popcountll(lane_vp[w][k] & mask));
                    score -= static_cast<std::uint64_t>(__builtin_popcountll(lane_vn[w][k] & mask));
                }
                out[start + k] = static_cast<std::int64_t>(score);
            }
        }
    }
};

template <class Ops, bool WithCutoffs>
void levenshtein_words(const LevenshteinSetup<Ops> &setup, int words,
                       const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                       std::uint64_t count, std::int64_t *out) {
    switch (words) {
    case 1:
        return run_target_groups<Ops, LevenshteinLanes<Ops, 1, WithCutoffs>>(
            setup, target_data, target_lengths, count, out);
    case 2:
        return run_target_groups<Ops, LevenshteinLanes<Ops, 2, WithCutoffs>>(
            setup, target_data, target_lengths, count, out);
    case 3:
        return run_target_groups<Ops, LevenshteinLanes<Ops, 3, WithCutoffs>>(
            setup, target_data, target_lengths, count, out);
    default:
        return run_target_groups<Ops, LevenshteinLanes<Ops, 4, WithCutoffs>>(
            setup, target_data, target_lengths, count, out);
    }
}

// Distance of the query to every target; with cutoffs, cutoffs[k] + 1 for a distance above
// cutoffs[k] (an empty target reports query_length regardless). query_length is 0 to 256.
template <class Ops>
void levenshtein_multi_target(const std::uint8_t *query, std::uint64_t query_length,
                              const std::uint8_t *const *target_data,
                              const std::uint64_t *target_lengths, std::uint64_t count,
                              const std::uint64_t *cutoffs, std::int64_t *out) {
    if (count == 0)
        return;
    const int words = query_length <= 64 ? 1 : static_cast<int>((query_length + 63) / 64);
    alignas(64) std::uint64_t table[4 * 256];
    build_word_major_table(query, query_length, words, table);
    const LevenshteinSetup<Ops> setup{
        table, query_length, query_length - 64 * static_cast<std::uint64_t>(words - 1), cutoffs};
    if (cutoffs)
        levenshtein_words<Ops, true>(setup, words, target_data, target_lengths, count, out);
    else
        levenshtein_words<Ops, false>(setup, words, target_data, target_lengths, count, out);
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
