// Affine-gap CIGAR engines, local and global: a banded first attempt that must reproduce the
// known score, else the full direction matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "traceback/direction.h"

namespace tarnwick {

// One instance per signed cell type T of 8, 16, 32 and 64 bits; the scores arrive in T.
// Without a known score the engine computes the best score of the full recurrence first.
template <class T>
CigarResult sw_affine_cigar(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                            std::size_t n, T match, T mismatch, T gap_open, T gap_extend,
                            std::optional<std::int64_t> known_score);
// Nothing when the band would cover the pair, misses the known score or the walk leaves it; a
// known score of 0 or less is the empty result at once.
template <class T>
std::optional<CigarResult> sw_affine_banded_cigar(const std::uint8_t *query, std::size_t m,
                                                  const std::uint8_t *target, std::size_t n,
                                                  T match, T mismatch, T gap_open, T gap_extend,
                                                  std::int64_t known_score);
template <class T>
CigarResult sw_affine_full_cigar(const std::uint8_t *query, std::size_t m,
                                 const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                 T gap_open, T gap_extend);

// Global twins: the whole pair, score H(m, n), no clamp at 0.
template <class T>
CigarResult nw_affine_cigar(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                            std::size_t n, T match, T mismatch, T gap_open, T gap_extend,
                            std::optional<std::int64_t> known_score);
template <class T>
std::optional<CigarResult> nw_affine_banded_cigar(const std::uint8_t *query, std::size_t m,
                                                  const std::uint8_t *target, std::size_t n,
                                                  T match, T mismatch, T gap_open, T gap_extend,
                                                  std::int64_t known_score);
template <class T>
CigarResult nw_affine_full_cigar(const std::uint8_t *query, std::size_t m,
                                 const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                 T gap_open, T gap_extend);

// The instance of the pair's width, the scores narrowed to its cell type; another width raises
// RuntimeError "unsupported profile traceback width".
CigarResult sw_affine_cigar(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                            std::int64_t gap_open, std::int64_t gap_extend,
                            std::optional<std::int64_t> known_score);
CigarResult nw_affine_cigar(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                            std::int64_t gap_open, std::int64_t gap_extend,
                            std::optional<std::int64_t> known_score);

#define TARNWICK_AFFINE_CIGAR(EXTERN, T)                                                          \
    EXTERN template CigarResult sw_affine_cigar<T>(const std::uint8_t *, std::size_t,             \
                                                   const std::uint8_t *, std::size_t, T, T, T, T, \
                                                   std::optional<std::int64_t>);                  \
    EXTERN template std::optional<CigarResult> sw_affine_banded_cigar<T>(                         \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, T, T, T, T,        \
        std::int64_t);                                                                            \
    EXTERN template CigarResult sw_affine_full_cigar<T>(const std::uint8_t *, std::size_t,        \
                                                        const std::uint8_t *, std::size_t, T, T,  \
                                                        T, T);                                    \
    EXTERN template CigarResult nw_affine_cigar<T>(const std::uint8_t *, std::size_t,             \
                                                   const std::uint8_t *, std::size_t, T, T, T, T, \
                                                   std::optional<std::int64_t>);                  \
    EXTERN template std::optional<CigarResult> nw_affine_banded_cigar<T>(                         \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, T, T, T, T,        \
        std::int64_t);                                                                            \
    EXTERN template CigarResult nw_affine_full_cigar<T>(const std::uint8_t *, std::size_t,        \
                                                        const std::uint8_t *, std::size_t, T, T,  \
                                                        T, T);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_CIGAR, extern)

} // namespace tarnwick
