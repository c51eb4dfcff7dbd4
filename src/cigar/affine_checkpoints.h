// Affine CIGARs in bounded memory: a forward pass keeps two rows and stores H and the vertical
// gap F of every k-th query row; the walk then recomputes one band of at most k rows at a time
// from the stored row above it, with direction bytes for that band only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "traceback/alignment_kind.h"
#include "traceback/best_cell.h"
#include "traceback/direction.h"

namespace tarnwick {

// k = min(128, max(16, floor(65536 / (target length + 1)))): a band holds at most 65536
// direction bytes while the target is shorter than 4096 symbols, 16 rows beyond.
std::uint64_t checkpoint_interval(std::uint64_t target_length);

// The H and F rows of DP rows 0, k, 2k ... up to the query length; slot s holds row s * k.
// The horizontal gap is not stored: it restarts at minus infinity in column 0 of every row.
template <class T> struct AffineCheckpoints {
    std::uint64_t interval = 0;
    std::uint64_t count = 0;
    std::uint64_t row_length = 0;
    std::vector<T> h_rows;
    std::vector<T> f_rows;

    // Both stores zero-filled. A size product that cannot be represented is refused as a
    // failed allocation before anything is allocated; one beyond the vector limit raises the
    // vector's length error.
    AffineCheckpoints(std::uint64_t query_length, std::uint64_t target_length);
    T *h_slot(std::uint64_t slot) { return h_rows.data() + slot * row_length; }
    T *f_slot(std::uint64_t slot) { return f_rows.data() + slot * row_length; }
};

// One instance per signed cell type T of 8, 16, 32 and 64 bits; the scores arrive in T.
// The pass fills `store` and returns the end cell.
template <class T>
BestCell<T> affine_checkpoint_pass(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                   const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                   T gap_open, T gap_extend, AffineCheckpoints<T> &store);

// The CIGAR, score and ranges that a walk over a direction matrix of the whole pair would
// give, under the same cell rules. Local: empty when a side is empty or no cell is positive.
template <class T>
CigarResult affine_checkpointed_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                      const std::uint8_t *target, std::size_t n, T match,
                                      T mismatch, T gap_open, T gap_extend);

// The instance of the pair's width, the scores narrowed to its cell type; another width
// raises RuntimeError "unsupported profile traceback width".
CigarResult affine_checkpointed_cigar(AlignmentKind kind, const FarrarPair &pair,
                                      std::int64_t match, std::int64_t mismatch,
                                      std::int64_t gap_open, std::int64_t gap_extend);

// The local (sw_) and global (nw_) forms by name: sw_affine_checkpointed_cigar<T>(arguments)
// is affine_checkpointed_cigar<T>(AlignmentKind::Local, arguments), and so on.
template <class T, class... Args> BestCell<T> sw_affine_checkpoint_pass(Args &&...args) {
    return affine_checkpoint_pass<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args> BestCell<T> nw_affine_checkpoint_pass(Args &&...args) {
    return affine_checkpoint_pass<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
template <class T, class... Args> CigarResult sw_affine_checkpointed_cigar(Args &&...args) {
    return affine_checkpointed_cigar<T>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class T, class... Args> CigarResult nw_affine_checkpointed_cigar(Args &&...args) {
    return affine_checkpointed_cigar<T>(AlignmentKind::Global, std::forward<Args>(args)...);
}
inline CigarResult sw_affine_checkpointed_cigar(const FarrarPair &pair, std::int64_t match,
                                                std::int64_t mismatch, std::int64_t gap_open,
                                                std::int64_t gap_extend) {
    return affine_checkpointed_cigar(AlignmentKind::Local, pair, match, mismatch, gap_open,
                                     gap_extend);
}
inline CigarResult nw_affine_checkpointed_cigar(const FarrarPair &pair, std::int64_t match,
                                                std::int64_t mismatch, std::int64_t gap_open,
                                                std::int64_t gap_extend) {
    return affine_checkpointed_cigar(AlignmentKind::Global, pair, match, mismatch, gap_open,
                                     gap_extend);
}

#define TARNWICK_CHECKPOINTED_CIGAR(EXTERN, T)                                                     \
    EXTERN template struct AffineCheckpoints<T>;                                                   \
    EXTERN template BestCell<T> affine_checkpoint_pass<T>(                                         \
        AlignmentKind, const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, T, T, \
        T, T, AffineCheckpoints<T> &);                                                             \
    EXTERN template CigarResult affine_checkpointed_cigar<T>(AlignmentKind, const std::uint8_t *,  \
                                                             std::size_t, const std::uint8_t *,    \
                                                             std::size_t, T, T, T, T);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_CHECKPOINTED_CIGAR, extern)

} // namespace tarnwick
