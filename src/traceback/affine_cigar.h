// Affine-gap CIGAR engines, local and global: a banded first attempt that must reproduce the
// known score, else the full direction matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "traceback/alignment_kind.h"
#include "traceback/direction.h"

namespace tarnwick {

// One instance per signed cell type T of 8, 16, 32 and 64 bits; the scores arrive in T. A
// global alignment covers the whole pair, scores H(m, n) and is not clamped at 0. Without a
// known score the engine computes the best score of the full recurrence first.
template <class T>
CigarResult affine_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                         const std::uint8_t *target, std::size_t n, T match, T mismatch, T gap_open,
                         T gap_extend, std::optional<std::int64_t> known_score);
// Nothing when the band would cover the pair, misses the known score or the walk leaves it; a
// local known score of 0 or less is the empty result at once.
template <class T>
std::optional<CigarResult> affine_banded_cigar(AlignmentKind kind, const std::uint8_t *query,
                                               std::size_t m, const std::uint8_t *target,
                                               std::size_t n, T match, T mismatch, T gap_open,
                                               T gap_extend, std::int64_t known_score);
template <class T>
CigarResult affine_full_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                              const std::uint8_t *target, std::size_t n, T match, T mismatch,
                              T gap_open, T gap_extend);

// The instance of the pair's width, the scores narrowed to its cell type; another width raises
// RuntimeError "unsupported profile traceback width".
CigarResult affine_cigar(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                         std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                         std::optional<std::int64_t> known_score);

// The local (sw_) and global (nw_) engines by name: sw_affine_cigar<T>(arguments) is
// affine_cigar<T>(AlignmentKind::Local, arguments), and likewise for the others.
template <class T, class... Args> CigarResult sw_affine_cigar(Args &&...args) {
    return affine_cigar<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args> CigarResult nw_affine_cigar(Args &&...args) {
    return affine_cigar<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
template <class T, class... Args>
std::optional<CigarResult> sw_affine_banded_cigar(Args &&...args) {
    return affine_banded_cigar<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args>
std::optional<CigarResult> nw_affine_banded_cigar(Args &&...args) {
    return affine_banded_cigar<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
template <class T, class... Args> CigarResult sw_affine_full_cigar(Args &&...args) {
    return affine_full_cigar<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args> CigarResult nw_affine_full_cigar(Args &&...args) {
    return affine_full_cigar<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
inline CigarResult sw_affine_cigar(const FarrarPair &pair, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap_open,
                                   std::int64_t gap_extend, std::optional<std::int64_t> known) {
    return affine_cigar(AlignmentKind::Local, pair, match, mismatch, gap_open, gap_extend, known);
}
inline CigarResult nw_affine_cigar(const FarrarPair &pair, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap_open,
                                   std::int64_t gap_extend, std::optional<std::int64_t> known) {
    return affine_cigar(AlignmentKind::Global, pair, match, mismatch, gap_open, gap_extend, known);
}

#define TARNWICK_AFFINE_CIGAR(EXTERN, T)                                                           \
    EXTERN template CigarResult affine_cigar<T>(AlignmentKind, const std::uint8_t *, std::size_t,  \
                                                const std::uint8_t *, std::size_t, T, T, T, T,     \
                                                std::optional<std::int64_t>);                      \
    EXTERN template std::optional<CigarResult> affine_banded_cigar<T>(                             \
        AlignmentKind, const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, T, T, \
        T, T, std::int64_t);                                                                       \
    EXTERN template CigarResult affine_full_cigar<T>(AlignmentKind, const std::uint8_t *,          \
                                                     std::size_t, const std::uint8_t *,            \
                                                     std::size_t, T, T, T, T);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_CIGAR, extern)

} // namespace tarnwick
