// Bit-parallel restricted Damerau-Levenshtein (optimal string alignment) distance after Hyyro
// of one byte query of up to 64 bytes against many byte targets, four targets per vector.
#pragma once

#include <cstdint>

#include "many_target/column_driver.h"
#include "many_target/levenshtein_multi_target.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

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
    const LevenshteinSetup<Ops> setup{table, query_length, query_length, cutoffs};
    if (cutoffs)
        run_target_groups<Ops, LevenshteinLanes<Ops, 1, true, true>>(setup, target_data,
                                                                     target_lengths, count, out);
    else
        run_target_groups<Ops, LevenshteinLanes<Ops, 1, false, true>>(setup, target_data,
                                                                      target_lengths, count, out);
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
