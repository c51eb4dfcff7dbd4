// Local CIGAR under linear gaps in memory linear in the target length: one local pass finds
// the end cell, a global pass over the reversed prefixes finds the shortest start that reaches
// the best score, a global pass confirms the rectangle between them, and the linear-space
// recursion writes the rectangle's operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cigar/linear_space_cigar.h"
#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "traceback/best_cell.h"

namespace tarnwick {

// The extent of a local alignment counted back from its end cell; the lengths mean something
// only when `found` is set.
struct LocalStart {
    std::uint64_t query_length = 0;
    std::uint64_t target_length = 0;
    bool found = false;
};

// One instance per signed cell type C of 8, 16, 32 and 64 bits; the scores arrive in C and
// the callers pass gap <= 0.
template <class C>
BestCell<C> sw_linear_best_cell(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap);
// The first cell in row order, row 0 and column 0 left out, where the global score of the
// views' first i and j elements equals `best`.
template <class C>
LocalStart sw_linear_find_start(ChannelView query, ChannelView target, C best, C match, C mismatch,
                                C gap);
// Nothing when no start reaches the best score or the rectangle scores otherwise.
template <class C>
std::optional<std::string> sw_trade_cigar(const std::uint8_t *query, std::size_t m,
                                          const std::uint8_t *target, std::size_t n, C match,
                                          C mismatch, C gap);

// The instance of the pair's width; another width raises RuntimeError "unsupported profile
// traceback width".
std::optional<std::string> sw_trade_cigar(const FarrarPair &pair, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap);

#define TARNWICK_TRADE_CIGAR(EXTERN, C)                                                            \
    EXTERN template BestCell<C> sw_linear_best_cell<C>(                                            \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, C, C, C);            \
    EXTERN template LocalStart sw_linear_find_start<C>(ChannelView, ChannelView, C, C, C, C);      \
    EXTERN template std::optional<std::string> sw_trade_cigar<C>(                                  \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, C, C, C);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_TRADE_CIGAR, extern)

} // namespace tarnwick
