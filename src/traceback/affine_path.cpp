// Path-mode affine tracebacks over the shared affine fill.
#include "traceback/affine_path.h"

#include <algorithm>
#include <string>
#include <utility>

#include "traceback/affine_fill.h"
#include "traceback/direction.h"

namespace tarnwick {

namespace {

// With Band{} and no known score, align has no case that gives nothing, so its result is
// dereferenced without a check.
template <class T, bool Local>
AlignmentPath fill_and_walk(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                            std::size_t n, affine_fill::Scores<T> scores) {
    std::string operations;
    // Reserved once the walk starts, after the matrix and its rows.
    const affine_fill::Alignment found = *affine_fill::align<T, Local>(
        query, m, target, n, scores, affine_fill::Band{}, std::nullopt, [&](char op) {
            // Each emitted letter moves the walk back one row or one column, so a path has at most
            // m + n letters. An empty local result emits nothing and reserves nothing.
            if (operations.empty())
                operations.reserve(m + n);
            operations.push_back(op);
        });
    // The letters arrive from the alignment's end to its start, so reversing them gives
    // start-to-end order.
    std::reverse(operations.begin(), operations.end());
    // Local ranges run from the walk's start cell to the fill's end cell; global ones are always
    // 0..m and 0..n.
    return alignment_path_from_operations(found.score, found.query_start, found.query_end,
                                          found.target_start, found.target_end,
                                          std::move(operations));
}

} // namespace

template <class T>
AlignmentPath affine_path_full(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                               const std::uint8_t *target, std::size_t n, T match, T mismatch,
                               T gap_open, T gap_extend) {
    return with_alignment_kind(kind, [&]<bool local>() {
        return fill_and_walk<T, local>(query, m, target, n,
                                       {match, mismatch, gap_open, gap_extend});
    });
}

AlignmentPath affine_path_full(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                               std::int64_t mismatch, std::int64_t gap_open,
                               std::int64_t gap_extend) {
    // T is picked from pair.width, and each int64 score is converted to it.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class T>() {
        return affine_path_full<T>(kind, pair.query_channels.data(), pair.query_channels.size(),
                                   pair.target_channels.data(), pair.target_channels.size(),
                                   T(match), T(mismatch), T(gap_open), T(gap_extend));
    });
}

// The explicit instantiations for each cell type, matching the extern declarations in the header.
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_PATH, )

} // namespace tarnwick
