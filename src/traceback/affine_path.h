// Path-mode affine tracebacks: the full direction matrix walked into an operation string, no
// band and no score given beforehand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/alignment_path.h"
#include "frame/cell_width.h"
#include "frame/channel_codes.h"

namespace tarnwick {

template <class T>
AlignmentPath sw_affine_path_full(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                  T gap_open, T gap_extend);
template <class T>
AlignmentPath nw_affine_path_full(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                  T gap_open, T gap_extend);

// The instance of the pair's width; another width raises RuntimeError "unsupported profile
// traceback width".
AlignmentPath sw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend);
AlignmentPath nw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend);

#define TARNWICK_AFFINE_PATH(EXTERN, T)                                                           \
    EXTERN template AlignmentPath sw_affine_path_full<T>(const std::uint8_t *, std::size_t,       \
                                                         const std::uint8_t *, std::size_t, T, T, \
                                                         T, T);                                   \
    EXTERN template AlignmentPath nw_affine_path_full<T>(const std::uint8_t *, std::size_t,       \
                                                         const std::uint8_t *, std::size_t, T, T, \
                                                         T, T);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_PATH, extern)

} // namespace tarnwick
