// Row-by-row score kernels of the SWAR backend: 64-bit cells on channel codes, where a cell
// does not fit a lane, and the generic tokens of any width, which are not striped.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick::backend_swar {

// Local scores on channel codes with E and F starting at 0, as in the striped kernels: with a
// positive gap no gap is scored from outside the matrix (for gaps of 0 or less this is the
// plain Smith-Waterman score).
std::int64_t swar_sw_linear_channel_score(const std::uint8_t *query, std::size_t query_length,
                                          const std::uint8_t *target, std::size_t target_length,
                                          std::int64_t match, std::int64_t mismatch,
                                          std::int64_t gap);
std::int64_t swar_sw_affine_score64(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_open, std::int64_t gap_extend);

// Global affine score H(query length, target length); the gap states use INT64_MIN as minus
// infinity and never add to it.
std::int64_t swar_nw_affine_score64(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_open, std::int64_t gap_extend);

// Linear scores on generic tokens (unsigned, of the cell's width), border model: a gap that
// starts at the matrix border is scored like any other. Scores arrive narrowed to the cell.
template <class Token, class Cell>
std::int64_t swar_sw_linear_row_score(const Token *query, std::size_t query_length,
                                      const Token *target, std::size_t target_length, Cell match,
                                      Cell mismatch, Cell gap);
template <class Token, class Cell>
std::int64_t swar_nw_linear_row_score(const Token *query, std::size_t query_length,
                                      const Token *target, std::size_t target_length, Cell match,
                                      Cell mismatch, Cell gap);

#define TARNWICK_SWAR_ROW_SCORES(Token, Cell)                                                      \
    extern template std::int64_t swar_sw_linear_row_score<Token, Cell>(                            \
        const Token *, std::size_t, const Token *, std::size_t, Cell, Cell, Cell);                 \
    extern template std::int64_t swar_nw_linear_row_score<Token, Cell>(                            \
        const Token *, std::size_t, const Token *, std::size_t, Cell, Cell, Cell);
TARNWICK_SWAR_ROW_SCORES(std::uint8_t, std::int8_t)
TARNWICK_SWAR_ROW_SCORES(std::uint16_t, std::int16_t)
TARNWICK_SWAR_ROW_SCORES(std::uint32_t, std::int32_t)
TARNWICK_SWAR_ROW_SCORES(std::uint64_t, std::int64_t)
#undef TARNWICK_SWAR_ROW_SCORES

} // namespace tarnwick::backend_swar
