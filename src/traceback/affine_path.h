// Path-mode affine tracebacks: the full direction matrix walked into an operation string, no
// band and no score given beforehand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "frame/alignment_path.h"
#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

template <class T>
AlignmentPath affine_path_full(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                               const std::uint8_t *target, std::size_t n, T match, T mismatch,
                               T gap_open, T gap_extend);

// The instance of the pair's width; another width raises RuntimeError "unsupported profile
// traceback width".
AlignmentPath affine_path_full(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                               std::int64_t mismatch, std::int64_t gap_open,
                               std::int64_t gap_extend);

// The local (sw_) and global (nw_) forms by name, as in affine_cigar.h.
template <class T, class... Args> AlignmentPath sw_affine_path_full(Args &&...args) {
    return affine_path_full<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args> AlignmentPath nw_affine_path_full(Args &&...args) {
    return affine_path_full<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
inline AlignmentPath sw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    return affine_path_full(AlignmentKind::Local, pair, match, mismatch, gap_open, gap_extend);
}
inline AlignmentPath nw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    return affine_path_full(AlignmentKind::Global, pair, match, mismatch, gap_open, gap_extend);
}

#define TARNWICK_AFFINE_PATH(EXTERN, T)                                                            \
    EXTERN template AlignmentPath affine_path_full<T>(AlignmentKind, const std::uint8_t *,         \
                                                      std::size_t, const std::uint8_t *,           \
                                                      std::size_t, T, T, T, T);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_PATH, extern)

} // namespace tarnwick
