// Bit-parallel restricted Damerau-Levenshtein (optimal string alignment) distance after Hyyro
// of one byte query of up to 64 bytes against many byte targets, four targets per vector.
#pragma once

#include <cstdint>

#include "many_target/levenshtein_multi_target.h"
#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

template <class Ops, bool WithCutoffs>
void damerau_levenshtein_groups(const std::uint64_t *table, std::uint64_t query_length,
                                const std::uint8_t *const *target_data,
                                const std::uint64_t *target_lengths, std::uint64_t count,
                                const std::uint64_t *cutoffs, std::int64_t *out) {
    using Vec = typename Ops::Vec;
    const auto high = Ops::shift_count(query_length == 0 ? 63 : query_length - 1);
    const Vec initial_vp = Ops::broadcast(low_bits(query_length));
    const Vec one = Ops::broadcast(1);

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

        Vec vp = initial_vp;
        Vec vn = Ops::zero();
        Vec d0_prev = Ops::zero();
        Vec pm_prev = Ops::zero();
        Vec score = Ops::broadcast(query_length);
        const Vec length = Ops::load(group.lengths);
        Vec bound = Ops::load(lane_bound);
        Vec finished = Ops::zero();

        for (std::uint64_t j = 0; j < group.longest; ++j) {
            Vec active = Ops::cmpgt_u(length, Ops::broadcast(j));
            if constexpr (WithCutoffs)
                active = Ops::andnot(finished, active);
            const Vec pm = Ops::gather(table, column_symbols<Ops>(group, j, 0));

            // TR = ((~D0' & PM) << 1) & PM': a transposition of the previous and this symbol.
            const Vec tr = Ops::and_(Ops::shl1(Ops::andnot(d0_prev, pm)), pm_prev);
            // D0 = ((PM & VP) + VP) ^ VP | TR | PM | VN
            const Vec sum = Ops::add(Ops::and_(pm, vp), vp);
            const Vec d0 = Ops::or3(Ops::xor_or(sum, vp, tr), pm, vn);
            Vec hp = Ops::or_not_or(vn, vp, d0);
            Vec hn = Ops::and_(vp, d0);
            const Vec step = Ops::and_(active, one);
            score = Ops::add(score, Ops::and_(Ops::shr(hp, high), step));
            score = Ops::sub(score, Ops::and_(Ops::shr(hn, high), step));
            hp = Ops::or_(Ops::shl1(hp), one);
            hn = Ops::shl1(hn);
            vp = Ops::or_not_or(hn, d0, hp);
            vn = Ops::and_(d0, hp);
            d0_prev = d0;
            pm_prev = pm;

            if constexpr (WithCutoffs) {
                finished = Ops::or_(finished, Ops::and_(active, Ops::cmpgt_u(score, bound)));
                bound = Ops::sub(bound, one);
                const Vec going_on =
                    Ops::andnot(finished, Ops::cmpgt_u(length, Ops::broadcast(j + 1)));
                if (Ops::all_zero(going_on))
                    break;
            }
        }

        Vec result = score;
        if constexpr (WithCutoffs)
            result = Ops::select(finished, Ops::add(Ops::load(lane_cutoff), one), score);
        alignas(32) std::uint64_t lane_result[4];
        Ops::store(lane_result, result);
        for (std::uint64_t k = 0; k < group.lanes; ++k)
            out[start + k] = static_cast<std::int64_t>(lane_result[k]);
    }
}

// Distance of the query (0 to 64 bytes; the caller keeps longer queries away) to every target,
// with the cutoff rule of levenshtein_multi_target.
template <class Ops>
void damerau_levenshtein_multi_target(const std::uint8_t *query, std::uint64_t query_length,
                                      const std::uint8_t *const *target_data,
                                      const std::uint64_t *target_lengths, std::uint64_t count,
                                      const std::uint64_t *cutoffs, std::int64_t *out) {
    if (count == 0)
        return;
    alignas(64) std::uint64_t table[256];
    build_word_major_table(query, query_length, 1, table);
    if (cutoffs)
        damerau_levenshtein_groups<Ops, true>(table, query_length, target_data, target_lengths,
                                              count, cutoffs, out);
    else
        damerau_levenshtein_groups<Ops, false>(table, query_length, target_data, target_lengths,
                                               count, nullptr, out);
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
