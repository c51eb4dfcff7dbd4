// Closed-form linear-gap scores: the regimes in which a local or global score follows from the
// three scores and the two sequences without dynamic programming (an empty side, equal match
// and mismatch scores, identical inputs, free gaps, no common symbol). The score engines hand
// them to the striped states they build; the generic token routes ask them first. Baseline
// code: every backend calls these definitions, never an instruction-set copy of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/score_shortcut.h"

namespace tarnwick {

// Local score when match and mismatch are both s: as many pairs as possible when a pair
// beats two gaps, else gaps alone; a gap from the matrix border is scored.
std::int64_t sw_uniform_pair_score(std::uint64_t m, std::uint64_t n, std::int64_t s,
                                   std::int64_t gap);

// T is the symbol type: 8-bit channel codes, or tokens of 8, 16, 32 or 64 bits. Scores are the
// full 64-bit values; all arithmetic is signed 64-bit.
template <class T>
ScoreShortcut sw_score_shortcut(const T *query, std::size_t m, const T *target, std::size_t n,
                                std::int64_t match, std::int64_t mismatch, std::int64_t gap);
template <class T>
ScoreShortcut nw_score_shortcut(const T *query, std::size_t m, const T *target, std::size_t n,
                                std::int64_t match, std::int64_t mismatch, std::int64_t gap);

#define TARNWICK_EXTERN_SHORTCUTS(T)                                                               \
    extern template ScoreShortcut sw_score_shortcut(                                               \
        const T *, std::size_t, const T *, std::size_t, std::int64_t, std::int64_t, std::int64_t); \
    extern template ScoreShortcut nw_score_shortcut(                                               \
        const T *, std::size_t, const T *, std::size_t, std::int64_t, std::int64_t, std::int64_t);
TARNWICK_EXTERN_SHORTCUTS(std::uint8_t)
TARNWICK_EXTERN_SHORTCUTS(std::uint16_t)
TARNWICK_EXTERN_SHORTCUTS(std::uint32_t)
TARNWICK_EXTERN_SHORTCUTS(std::uint64_t)
#undef TARNWICK_EXTERN_SHORTCUTS

// The local and the global shortcut on channel codes.
ScoreShortcut farrar_sw_score_shortcut(const std::uint8_t *query, std::size_t m,
                                       const std::uint8_t *target, std::size_t n,
                                       std::int64_t match, std::int64_t mismatch, std::int64_t gap);
ScoreShortcut farrar_nw_score_shortcut(const std::uint8_t *query, std::size_t m,
                                       const std::uint8_t *target, std::size_t n,
                                       std::int64_t match, std::int64_t mismatch, std::int64_t gap);

// Both kinds for one pair, the common subsequence of the free-gap regime computed once.
LinearShortcuts farrar_linear_score_shortcuts(const std::uint8_t *query, std::size_t m,
                                              const std::uint8_t *target, std::size_t n,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap);

} // namespace tarnwick
