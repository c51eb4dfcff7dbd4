// Bit-parallel Levenshtein distance (Myers/Hyyro) of one byte query of up to 256 bytes against
// many byte targets, four targets per vector.
#pragma once

#include <cstdint>

#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// Word-major pattern table: entry w * 256 + b has bit (i mod 64) set for every query position i
// of word w (i div 64 = w) holding byte b.
inline void build_word_major_table(const std::uint8_t *query, std::uint64_t query_length,
                                   int words, std::uint64_t *table) {
    for (int e = 0; e < words * 256; ++e)
        table[e] = 0;
    for (std::uint64_t i = 0; i < query_length; ++i)
        table[(i / 64) * 256 + query[i]] |= std::uint64_t{1} << (i % 64);
}

// Low `bits` bits set (0 to 64).
inline std::uint64_t low_bits(std::uint64_t bits) {
    return bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
}

// Runs every group with W query words; the score follows bit `high` of the last word.
template <class Ops, int W, bool WithCutoffs>
void levenshtein_groups(const std::uint64_t *table, std::uint64_t query_length,
                        const std::uint8_t *const *target_data,
                        const std::uint64_t *target_lengths, std::uint64_t count,
                        const std::uint64_t *cutoffs, std::int64_t *out) {
    using Vec = typename Ops::Vec;
    const std::uint64_t last_positions = query_length - 64 * (W - 1); // 0 only for an empty query
    const auto high = Ops::shift_count(last_positions == 0 ? 63 : last_positions - 1);
    const Vec last_vp = Ops::broadcast(low_bits(last_positions));
    const Vec one = Ops::broadcast(1);
    const Vec all = Ops::ones();

    for (std::uint64_t start = 0; start < count; start += 4) {
        TargetGroup group;
        load_target_group(target_data, target_lengths, count, start, group);
        alignas(32) std::uint64_t lane_cutoff[4] = {0, 0, 0, 0};
        alignas(32) std::uint64_t lane_bound[4] = {0, 0, 0, 0};
        if constexpr (WithCutoffs) {
            for (std::uint64_t k = 0; k < group.lanes; ++k) {
                lane_cutoff[k] = cutoffs[start + k];
                lane_bound[k] = initial_cutoff_bound(lane_cutoff[k], group.lengths[k]);
            }
        }

        Vec vp[W], vn[W];
        for (int w = 0; w < W; ++w) {
            vp[w] = w == W - 1 ? last_vp : all;
            vn[w] = Ops::zero();
        }
        Vec score = Ops::broadcast(query_length);
        const Vec length = Ops::load(group.lengths);
        Vec bound = Ops::load(lane_bound);
        Vec finished = Ops::zero();

        // One column for all four lanes; true when every lane is finished or exhausted.
        auto column = [&](std::uint64_t j, Vec active, Vec symbols) {
            if constexpr (WithCutoffs)
                active = Ops::andnot(finished, active);

            // Carries between words: the addition's (as a lane mask), then HP's and HN's top bits.
            Vec add_carry = Ops::zero();
            Vec hp_carry = one;
            Vec hn_carry = Ops::zero();
            for (int w = 0; w < W; ++w) {
                const Vec pm = Ops::gather(table + 256 * w, symbols);
                const Vec x = Ops::or_(pm, vn[w]);
                const Vec partial = Ops::add(vp[w], Ops::and_(x, vp[w]));
                const Vec sum = Ops::sub(partial, add_carry);
                if (w + 1 < W)
                    add_carry = Ops::or_(Ops::cmpgt_u(vp[w], partial),
                                         Ops::and_(add_carry, Ops::cmpeq(partial, all)));
                // D0 = ((X & VP) + VP) ^ VP | X;  HP = VN | ~(VP | D0);  HN = VP & D0
                const Vec d0 = Ops::xor_or(sum, vp[w], x);
                Vec hp = Ops::or_not_or(vn[w], vp[w], d0);
                Vec hn = Ops::and_(vp[w], d0);
                if (w == W - 1) {
                    const Vec step = Ops::and_(active, one);
                    score = Ops::add(score, Ops::and_(Ops::shr(hp, high), step));
                    score = Ops::sub(score, Ops::and_(Ops::shr(hn, high), step));
                }
                const Vec hp_out = Ops::shr63(hp);
                const Vec hn_out = Ops::shr63(hn);
                hp = Ops::or_(Ops::shl1(hp), hp_carry);
                hn = Ops::or_(Ops::shl1(hn), hn_carry);
                hp_carry = hp_out;
                hn_carry = hn_out;
                // VP = HN' | ~(D0 | HP');  VN = D0 & HP'
                vp[w] = Ops::or_not_or(hn, d0, hp);
                vn[w] = Ops::and_(d0, hp);
            }

            if constexpr (WithCutoffs) {
                // bound = cutoff + (length - 1 - j): past it, even a falling score ends above
                // the cutoff.
                finished = Ops::or_(finished, Ops::and_(active, Ops::cmpgt_u(score, bound)));
                bound = Ops::sub(bound, one);
                const Vec going_on =
                    Ops::andnot(finished, Ops::cmpgt_u(length, Ops::broadcast(j + 1)));
                return Ops::all_zero(going_on);
            }
            return false;
        };

        // Below the shortest length every lane is active; past it, lanes drop out one by one
        // and are fed byte 0 without touching their score.
        std::uint64_t j = 0;
        bool stopped = false;
        for (; j < group.shortest && !stopped; ++j)
            stopped = column(j, all, inner_column_symbols<Ops>(group, j));
        for (; j < group.longest && !stopped; ++j)
            stopped = column(j, Ops::cmpgt_u(length, Ops::broadcast(j)),
                             column_symbols<Ops>(group, j, 0));

        Vec result = score;
        if constexpr (WithCutoffs)
            result = Ops::select(finished, Ops::add(Ops::load(lane_cutoff), one), score);
        alignas(32) std::uint64_t lane_result[4];
        Ops::store(lane_result, result);
        for (std::uint64_t k = 0; k < group.lanes; ++k)
            out[start + k] = static_cast<std::int64_t>(lane_result[k]);
    }
}

template <class Ops, bool WithCutoffs>
void levenshtein_words(const std::uint64_t *table, int words, std::uint64_t query_length,
                       const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                       std::uint64_t count, const std::uint64_t *cutoffs, std::int64_t *out) {
    switch (words) {
    case 1:
        return levenshtein_groups<Ops, 1, WithCutoffs>(table, query_length, target_data,
                                                       target_lengths, count, cutoffs, out);
    case 2:
        return levenshtein_groups<Ops, 2, WithCutoffs>(table, query_length, target_data,
                                                       target_lengths, count, cutoffs, out);
    case 3:
        return levenshtein_groups<Ops, 3, WithCutoffs>(table, query_length, target_data,
                                                       target_lengths, count, cutoffs, out);
    default:
        return levenshtein_groups<Ops, 4, WithCutoffs>(table, query_length, target_data,
                                                       target_lengths, count, cutoffs, out);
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
    if (cutoffs)
        levenshtein_words<Ops, true>(table, words, query_length, target_data, target_lengths,
                                     count, cutoffs, out);
    else
        levenshtein_words<Ops, false>(table, words, query_length, target_data, target_lengths,
                                      count, nullptr, out);
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
