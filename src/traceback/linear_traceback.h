// Full-matrix tracebacks under linear gap scores: one Direction byte per cell, walked back
// from the end cell under the common tie rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "frame/alignment_path.h"
#include "frame/cell_width.h"
#include "frame/channel_codes.h"
#include "frame/edit_ops.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

// One instance per signed cell type C of 8, 16, 32 and 64 bits; the scores arrive in C.
template <class C>
AlignmentPath linear_traceback_path(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                    const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                    C gap);
template <class C>
std::string sw_linear_traceback_cigar(const std::uint8_t *query, std::size_t m,
                                      const std::uint8_t *target, std::size_t n, C match,
                                      C mismatch, C gap);

// The global fill and walk of a whole pair, the runs collected in traceback order: the
// full-matrix route of the linear-space CIGAR.
template <class C>
OpRuns nw_linear_traceback_runs(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap);
// The same walk into an operation string in alignment order: the leaf blocks.
template <class C>
void nw_linear_traceback_append(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap, std::string &operations);

// The instance of the pair's width on its channels, the scores narrowed to the cell type;
// another width raises RuntimeError "unsupported profile traceback width".
AlignmentPath linear_traceback_path(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap);
std::string sw_linear_traceback_cigar(const FarrarPair &pair, std::int64_t match,
                                      std::int64_t mismatch, std::int64_t gap);

// The local (sw_) and global (nw_) paths by name: sw_linear_traceback_path<C>(arguments) is
// linear_traceback_path<C>(AlignmentKind::Local, arguments), and so on.
template <class C, class... Args> AlignmentPath sw_linear_traceback_path(Args &&...args) {
    return linear_traceback_path<C>(AlignmentKind::Local, std::forward<Args>(args)...);
}
template <class C, class... Args> AlignmentPath nw_linear_traceback_path(Args &&...args) {
    return linear_traceback_path<C>(AlignmentKind::Global, std::forward<Args>(args)...);
}
inline AlignmentPath sw_linear_traceback_path(const FarrarPair &pair, std::int64_t match,
                                              std::int64_t mismatch, std::int64_t gap) {
    return linear_traceback_path(AlignmentKind::Local, pair, match, mismatch, gap);
}
inline AlignmentPath nw_linear_traceback_path(const FarrarPair &pair, std::int64_t match,
                                              std::int64_t mismatch, std::int64_t gap) {
    return linear_traceback_path(AlignmentKind::Global, pair, match, mismatch, gap);
}

#define TARNWICK_LINEAR_TRACEBACK(EXTERN, C)                                                       \
    EXTERN template AlignmentPath linear_traceback_path<C>(AlignmentKind, const std::uint8_t *,    \
                                                           std::size_t, const std::uint8_t *,      \
                                                           std::size_t, C, C, C);                  \
    EXTERN template std::string sw_linear_traceback_cigar<C>(                                      \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, C, C, C);            \
    EXTERN template OpRuns nw_linear_traceback_runs<C>(                                            \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, C, C, C);            \
    EXTERN template void nw_linear_traceback_append<C>(const std::uint8_t *, std::size_t,          \
                                                       const std::uint8_t *, std::size_t, C, C, C, \
                                                       std::string &);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_LINEAR_TRACEBACK, extern)

} // namespace tarnwick
