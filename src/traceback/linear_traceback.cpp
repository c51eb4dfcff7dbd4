// Full-matrix linear tracebacks: local and global fills over Direction bytes and their walks.
#include "traceback/linear_traceback.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "frame/cell_width.h"
#include "traceback/direction.h"

namespace tarnwick {

using profile_traceback::detail::Direction;

namespace {

// Narrow cell types promote to int when added, so the cast brings the sum back to C and every
// comparison below happens in the cell type's width.
template <class C> C add(C a, C b) { return static_cast<C>(a + b); }

// Score and end cell of a fill, with i counting query letters and j counting target letters. The
// all-zero default is what a local fill with no positive cell returns.
struct EndCell {
    std::int64_t score = 0;
    std::size_t i = 0;
    std::size_t j = 0;
};

// Fills the matrix; local cells of score 0 or less stop, global borders are gap runs from the
// corner. The diagonal wins ties, then up ('D'); left ('I') only when strictly better. Returns
// the end cell: the first strict maximum in row order (local) or (m, n) (global).
template <class C, bool Local>
EndCell fill_linear(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                    std::size_t n, C match, C mismatch, C gap,
                    std::unique_ptr<Direction[]> &matrix) {
    const std::size_t cells = direction_matrix_cells(m, n);
    // Only two rows of scores are kept: previous holds row i - 1 and current holds row i. The full
    // matrix holds only the direction bytes.
    std::vector<C> previous(n + 1, C(0)), current(n + 1, C(0));
    matrix = allocate_direction_matrix<Direction>(cells);
    Direction *dirs = matrix.get();
    const std::size_t stride = n + 1;
    // The origin is a stop code, so every walk that reaches it ends there.
    dirs[0] = Direction::Stop;
    for (std::size_t j = 1; j <= n; ++j) {
        if constexpr (Local) {
            dirs[j] = Direction::Stop;
        } else {
            // The global top row is j * gap; with gap -2 it reads 0, -2, -4. Its Left codes lead a
            // walk along the border back to the origin.
            previous[j] = add(previous[j - 1], gap);
            dirs[j] = Direction::Left;
        }
    }
    EndCell end;
    C best = 0;
    // Tracks i * gap for column 0 of the global fill; the local fill leaves it unused.
    C border = 0;
    for (std::size_t i = 1; i <= m; ++i) {
        Direction *row = dirs + i * stride;
        if constexpr (Local) {
            current[0] = 0;
            row[0] = Direction::Stop;
        } else {
            // With gap -2, rows 1 and 2 start at -2 and -4. Up walks down the left border to the
            // origin.
            border = add(border, gap);
            current[0] = border;
            row[0] = Direction::Up;
        }
        const std::uint8_t code = query[i - 1];
        for (std::size_t j = 1; j <= n; ++j) {
            // The diagonal is the first candidate and is replaced only by strictly greater values,
            // which is why it wins ties.
            C value = add(previous[j - 1], code == target[j - 1] ? match : mismatch);
            Direction source = Direction::Diagonal;
            const C up = add(previous[j], gap);
            if (up > value) {
                value = up;
                source = Direction::Up;
            }
            const C left = add(current[j - 1], gap);
            if (left > value) {
                value = left;
                source = Direction::Left;
            }
            if constexpr (Local) {
                // A local cell of 0 or less restarts the alignment: the Stop code ends any walk
                // there. Because only a strictly greater value replaces best, a later cell with
                // the same score never moves the end cell.
                if (value <= 0) {
                    value = 0;
                    source = Direction::Stop;
                } else if (value > best) {
                    best = value;
                    end = {value, i, j};
                }
            }
            current[j] = value;
            row[j] = source;
        }
        // After the last row, previous holds row m, which the global end score reads.
        std::swap(previous, current);
    }
    if constexpr (!Local)
        end = {static_cast<std::int64_t>(previous[n]), m, n};
    return end;
}

// Walks back from (i, j) until a stop code or the origin, handing each letter to `emit`;
// leaves (i, j) at the start cell.
template <class Emit>
void walk_linear(const std::uint8_t *query, const std::uint8_t *target, std::size_t n,
                 const Direction *dirs, std::size_t &i, std::size_t &j, Emit &&emit) {
    // The loop also ends at the origin, so a border cell with no stop code cannot index row or
    // column -1.
    const std::size_t stride = n + 1;
    while (i > 0 || j > 0) {
        switch (dirs[i * stride + j]) {
        case Direction::Diagonal:
            // '=' is a match and 'X' a mismatch. 'D' consumes a query letter only and 'I' a target
            // letter only. Letters come out from the end toward the start.
            emit(query[i - 1] == target[j - 1] ? '=' : 'X');
            --i;
            --j;
            break;
        case Direction::Up:
            emit('D');
            --i;
            break;
        case Direction::Left:
            emit('I');
            --j;
            break;
        default:
            return;
        }
    }
}

template <class C, bool Local>
AlignmentPath linear_path(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                          std::size_t n, C match, C mismatch, C gap) {
    std::unique_ptr<Direction[]> matrix;
    const EndCell end = fill_linear<C, Local>(query, m, target, n, match, mismatch, gap, matrix);
    // A local fill with no positive cell leaves the end at (0, 0), which yields an empty path.
    if (Local && end.i == 0 && end.j == 0)
        return {};
    std::string operations;
    // A walk emits at most m + n letters, so the string never reallocates.
    operations.reserve(m + n);
    std::size_t i = end.i, j = end.j;
    walk_linear(query, target, n, matrix.get(), i, j, [&](char op) { operations.push_back(op); });
    // The direction matrix is released before the string is reversed and the path is built.
    matrix.reset();
    std::reverse(operations.begin(), operations.end());
    // After the walk, i and j are the start cell, so the query span is i to end.i and the target
    // span is j to end.j.
    return alignment_path_from_operations(end.score, i, end.i, j, end.j, std::move(operations));
}

// The fill and walk of one kind, the runs collected in traceback order (none for an empty
// local alignment).
template <class C, bool Local>
OpRuns linear_runs(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                   std::size_t n, C match, C mismatch, C gap) {
    std::unique_ptr<Direction[]> matrix;
    const EndCell end = fill_linear<C, Local>(query, m, target, n, match, mismatch, gap, matrix);
    OpRuns runs = make_op_runs();
    std::size_t i = end.i, j = end.j;
    // The runs are kept in traceback order and are not reversed. An empty local alignment starts
    // the walk at (0, 0), so no run is pushed.
    walk_linear(query, target, n, matrix.get(), i, j, [&](char op) { push_op_run(runs, op); });
    return runs;
}

} // namespace

template <class C>
AlignmentPath linear_traceback_path(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                    const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                    C gap) {
    // The lambda's template parameter turns the runtime kind into the compile-time Local flag of
    // the fill.
    return with_alignment_kind(kind, [&]<bool local>() {
        return linear_path<C, local>(query, m, target, n, match, mismatch, gap);
    });
}

template <class C>
std::string sw_linear_traceback_cigar(const std::uint8_t *query, std::size_t m,
                                      const std::uint8_t *target, std::size_t n, C match,
                                      C mismatch, C gap) {
    // Runs from the local fill and walk, turned into a CIGAR string.
    return op_runs_to_cigar(linear_runs<C, true>(query, m, target, n, match, mismatch, gap));
}

template <class C>
OpRuns nw_linear_traceback_runs(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap) {
    return linear_runs<C, false>(query, m, target, n, match, mismatch, gap);
}

template <class C>
void nw_linear_traceback_append(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap, std::string &operations) {
    std::unique_ptr<Direction[]> matrix;
    // The returned end cell is ignored because a global end is always (m, n).
    fill_linear<C, false>(query, m, target, n, match, mismatch, gap, matrix);
    // Text already in operations is kept; only the letters appended from here on are reversed into
    // alignment order.
    const std::size_t first = operations.size();
    std::size_t i = m, j = n;
    walk_linear(query, target, n, matrix.get(), i, j, [&](char op) { operations.push_back(op); });
    std::reverse(operations.begin() + static_cast<std::ptrdiff_t>(first), operations.end());
}

AlignmentPath linear_traceback_path(AlignmentKind kind, const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap) {
    // The pair's width picks C, and the 64-bit scores are converted to C with C(...).
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        return linear_traceback_path<C>(kind, pair.query_channels.data(),
                                        pair.query_channels.size(), pair.target_channels.data(),
                                        pair.target_channels.size(), C(match), C(mismatch), C(gap));
    });
}

std::string sw_linear_traceback_cigar(const FarrarPair &pair, std::int64_t match,
                                      std::int64_t mismatch, std::int64_t gap) {
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        return sw_linear_traceback_cigar<C>(
            pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), C(match), C(mismatch), C(gap));
    });
}

// Defines the instance of each cell type that the header declares extern.
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_LINEAR_TRACEBACK, )

} // namespace tarnwick
