// Indel distance (insertions and deletions only) of one byte query of up to 64 bytes against
// many byte targets, four per vector, from the bit-parallel LCS after Hyyro.
#pragma once

#include <cstdint>

#include "many_target/column_driver.h"
#include "many_target/levenshtein_multi_target.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

struct IndelSetup {
    const std::uint64_t *table;
    std::uint64_t query_length;
};

// One group's lanes: cleared bits of V are the query positions taken into the common
// subsequence. V + U may carry above the query's bits; carries only move upwards and U never
// holds those bits, so the query's bits are masked once, at the end.
template <class Ops> struct IndelLanes {
    using Vec = typename Ops::Vec;
    using Setup = IndelSetup;
    using Out = std::int64_t;
    static constexpr bool paired = true;

    const std::uint64_t *table;
    Vec v, length_f;

    [[gnu::always_inline]] IndelLanes(const Setup &setup, const TargetGroup &group, std::uint64_t)
        : table(setup.table) {
        v = Ops::ones();
        length_f = Ops::flip_top(Ops::load(group.lengths));
    }

    template <bool Masked> [[gnu::always_inline]] void column(Vec symbols, Vec column_f) {
        Vec pm = Ops::gather(table, symbols);
        // A lane past its end sees no match, so U = 0 and V stays as it is.
        if constexpr (Masked)
            pm = Ops::and_mask(pm, Ops::gt_mask(length_f, column_f));
        const Vec u = Ops::and_(v, pm);
        v = Ops::or_(Ops::add(v, u), Ops::sub(v, u));
    }

    [[gnu::always_inline]] bool stopped(std::uint64_t) const { return false; }

    [[gnu::always_inline]] void write(const Setup &setup, const TargetGroup &group,
                                      std::uint64_t start, std::int64_t *out) const {
        alignas(32) std::uint64_t lane_v[4];
        Ops::store(lane_v, v);
        const std::uint64_t mask = low_bits(setup.query_length);
        for (std::uint64_t k = 0; k < group.lanes; ++k) {
            const std::uint64_t lcs =
                setup.query_length -
                static_cast<std::uint64_t>(__builtin_popcountll(lane_v[k] & mask));
            out[start + k] =
                static_cast<std::int64_t>(setup.query_length + group.lengths[k] - 2 * lcs);
        }
    }
};

// query_length + target_length - 2 * LCS for every target; query_length is 0 to 64.
template <class Ops>
void indel_multi_target(const std::uint8_t *query, std::uint64_t query_length,
                        const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                        std::uint64_t count, std::int64_t *out) {
    if (count == 0)
        return;
    alignas(64) std::uint64_t table[256];
    build_word_major_table(query, query_length, 1, table);
    run_target_groups<Ops, IndelLanes<Ops>>(IndelSetup{table, query_length}, target_data,
                                            target_lengths, count, out);
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
