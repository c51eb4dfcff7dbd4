// Path-mode affine tracebacks over the shared affine fill.
#include "traceback/affine_path.h"

#include <algorithm>
#include <string>
#include <utility>

#include "frame/cell_width.h"
#include "traceback/affine_fill.h"
#include "traceback/direction.h"

namespace tarnwick {

namespace {

template <class T, bool Local>
AlignmentPath affine_path(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                          std::size_t n, affine_fill::Scores<T> scores) {
    std::string operations;
    // Reserved once the walk starts, after the matrix and its rows.
    const affine_fill::Alignment found = *affine_fill::align<T, Local>(
        query, m, target, n, scores, affine_fill::Band{}, std::nullopt, [&](char op) {
            if (operations.empty())
                operations.reserve(m + n);
            operations.push_back(op);
        });
    std::reverse(operations.begin(), operations.end());
    return alignment_path_from_operations(found.score, found.query_start, found.query_end,
                                          found.target_start, found.target_end,
                                          std::move(operations));
}

} // namespace

template <class T>
AlignmentPath sw_affine_path_full(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                  T gap_open, T gap_extend) {
    return affine_path<T, true>(query, m, target, n, {match, mismatch, gap_open, gap_extend});
}

template <class T>
AlignmentPath nw_affine_path_full(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                  T gap_open, T gap_extend) {
    return affine_path<T, false>(query, m, target, n, {match, mismatch, gap_open, gap_extend});
}

AlignmentPath sw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend) {
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class T>() {
        return sw_affine_path_full<T>(pair.query_channels.data(), pair.query_channels.size(),
                                      pair.target_channels.data(), pair.target_channels.size(),
                                      T(match), T(mismatch), T(gap_open), T(gap_extend));
    });
}

AlignmentPath nw_affine_path_full(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend) {
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class T>() {
        return nw_affine_path_full<T>(pair.query_channels.data(), pair.query_channels.size(),
                                      pair.target_channels.data(), pair.target_channels.size(),
                                      T(match), T(mismatch), T(gap_open), T(gap_extend));
    });
}

TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_AFFINE_PATH, )

} // namespace tarnwick
