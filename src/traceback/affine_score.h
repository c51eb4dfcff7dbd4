// Score-only passes of the affine recurrence in two rows per state, for the affine CIGAR
// engines when they are given no score.
#pragma once

#include <cstddef>
#include <cstdint>

#include "traceback/affine_fill.h"

namespace tarnwick {

// The best local score of the full recurrence (0 when a side is empty).
template <class T>
std::int64_t sw_affine_fill_score(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                  T gap_open, T gap_extend) {
    return affine_fill::fill<T, true>(query, m, target, n, {match, mismatch, gap_open, gap_extend},
                                      affine_fill::Band{})
        .score;
}

// H(m, n) of the global recurrence: border gaps from the corner, no clamp.
template <class T>
std::int64_t nw_affine_row_score(const std::uint8_t *query, std::size_t m,
                                 const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                 T gap_open, T gap_extend) {
    return affine_fill::fill<T, false>(query, m, target, n,
                                       {match, mismatch, gap_open, gap_extend},
                                       affine_fill::Band{})
        .score;
}

} // namespace tarnwick
