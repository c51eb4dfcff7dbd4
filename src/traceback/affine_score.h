// Score-only passes of the affine recurrence in two rows per state, for the affine CIGAR
// engines when they are given no score.
#pragma once

#include <cstddef>
#include <cstdint>

#include "traceback/affine_fill.h"

namespace tarnwick {

// Local: the best score of the full recurrence (0 when a side is empty). Global: H(m, n), the
// border gaps from the corner, no clamp.
template <class T, bool Local>
std::int64_t affine_fill_score(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                               std::size_t n, affine_fill::Scores<T> scores) {
    return affine_fill::fill<T, Local>(query, m, target, n, scores, affine_fill::Band{}).score;
}

// The global one by its own name.
template <class T>
std::int64_t nw_affine_row_score(const std::uint8_t *query, std::size_t m,
                                 const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                 T gap_open, T gap_extend) {
    return affine_fill_score<T, false>(query, m, target, n,
                                       {match, mismatch, gap_open, gap_extend});
}

} // namespace tarnwick
