// Indel distance (insertions and deletions only) of one byte query of up to 64 bytes against
// many byte targets, four per vector, from the bit-parallel LCS after Hyyro.
#pragma once

#include <cstdint>

#include "many_target/levenshtein_multi_target.h"
#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// query_length + target_length - 2 * LCS for every target; query_length is 0 to 64.
template <class Ops>
void indel_multi_target(const std::uint8_t *query, std::uint64_t query_length,
                        const std::uint8_t *const *target_data,
                        const std::uint64_t *target_lengths, std::uint64_t count,
                        std::int64_t *out) {
    using Vec = typename Ops::Vec;
    if (count == 0)
        return;
    alignas(64) std::uint64_t table[256];
    build_word_major_table(query, query_length, 1, table);
    const Vec mask = Ops::broadcast(low_bits(query_length));

    for (std::uint64_t start = 0; start < count; start += 4) {
        TargetGroup group;
        load_target_group(target_data, target_lengths, count, start, group);
        const Vec length = Ops::load(group.lengths);
        // Cleared bits of V are the query positions taken into the common subsequence.
        Vec v = mask;
        for (std::uint64_t j = 0; j < group.longest; ++j) {
            const Vec active = Ops::cmpgt_u(length, Ops::broadcast(j));
            // A lane past its end sees no match, so U = 0 and V stays as it is.
            const Vec pm = Ops::and_(Ops::gather(table, column_symbols<Ops>(group, j, 0)), active);
            const Vec u = Ops::and_(v, pm);
            // V = ((V + U) | (V - U)) & mask; the mask drops the carry out of the query's bits.
            v = Ops::and_(Ops::or_(Ops::add(v, u), Ops::sub(v, u)), mask);
        }
        alignas(32) std::uint64_t lane_v[4];
        Ops::store(lane_v, v);
        for (std::uint64_t k = 0; k < group.lanes; ++k) {
            const std::uint64_t lcs =
                query_length - static_cast<std::uint64_t>(__builtin_popcountll(lane_v[k]));
            out[start + k] = static_cast<std::int64_t>(query_length + group.lengths[k] - 2 * lcs);
        }
    }
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
