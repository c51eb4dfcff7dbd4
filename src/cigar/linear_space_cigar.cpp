// Linear-space global CIGAR: full matrix below the threshold, divide and conquer above it.
#include "cigar/linear_space_cigar.h"

#include <algorithm>

#include "cigar/banded_linear_cigar.h"
#include "cigar/linear_rows.h"
#include "frame/cell_width.h"
#include "frame/edit_ops.h"
#include "traceback/linear_traceback.h"

namespace tarnwick {

namespace {

using linear_rows::add;
using linear_rows::contiguous;

} // namespace

// Starts from H(0, j) = j x gap and advances the row in place, eight query rows per skewed call
// while eight remain, then one row at a time; sums wrap in C through add. Example: m = 19 takes
// strips at i = 0 and 8, then single rows 16, 17 and 18.
template <class C>
void global_linear_last_row(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                            std::vector<C> &row) {
    // Rows per advance_rows call, whose cells within one step are independent of each other.
    constexpr int strip = 8;
    std::vector<std::uint8_t> query_scratch, target_scratch;
    const std::uint8_t *q = contiguous(query, query_scratch);
    const std::uint8_t *t = contiguous(target, target_scratch);
    const std::uint64_t m = query.size(), n = target.size();
    // H(0, 0) = 0 and each further column one gap lower, e.g. gap -2 gives 0, -2, -4, and so on.
    row.assign(n + 1, C(0));
    for (std::uint64_t j = 1; j <= n; ++j)
        row[j] = add(row[j - 1], gap);
    C border = gap; // H(i, 0) of the next row to compute
    std::uint64_t i = 0;
    // A strip runs only when all eight of its query symbols exist; the rest go to the single-row
    // loop.
    for (; i + strip <= m; i += strip) {
        linear_rows::advance_rows<C, strip>(q + i, t, n, match, mismatch, gap, border, row.data());
        // advance_rows takes border by value, so it is stepped here once for each of the eight
        // rows that call computed.
        for (int r = 0; r < strip; ++r)
            border = add(border, gap);
    }
    for (; i < m; ++i) {
        linear_rows::advance_row(q[i], t, n, match, mismatch, gap, border, row.data());
        border = add(border, gap);
    }
}

// Leaf alignment: reversed views are copied into contiguous scratch first, since the traceback
// reads plain arrays; m + n bounds the operation count of a global alignment.
template <class C>
std::string global_linear_block_ops(ChannelView query, ChannelView target, C match, C mismatch,
                                    C gap) {
    std::vector<std::uint8_t> query_scratch, target_scratch;
    const std::uint8_t *q = contiguous(query, query_scratch);
    const std::uint8_t *t = contiguous(target, target_scratch);
    std::string operations;
    operations.reserve(query.size() + target.size());
    nw_linear_traceback_append<C>(q, query.size(), t, target.size(), match, mismatch, gap,
                                  operations);
    return operations;
}

// The backward row runs both the lower half and the target reversed, so backward[k] scores the
// lower half against the last k target symbols. Example: a 5-symbol target pairs forward[2] with
// backward[3] at column 2.
template <class C>
LinearSplit<C> linear_space_split(ChannelView upper, ChannelView lower, ChannelView target, C match,
                                  C mismatch, C gap) {
    std::vector<C> forward, backward;
    global_linear_last_row(upper, target, match, mismatch, gap, forward);
    global_linear_last_row(lower.reverse(), target.reverse(), match, mismatch, gap, backward);
    return first_best_split(forward, 0, backward, 0, 0, target.size(), target.size());
}

// Operations are appended upper half first, then lower, so the string stays in alignment order.
template <class C>
void linear_space_cigar_recurse(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                                std::string &operations) {
    if (linear_space_unsplit(query, target, operations, [&] {
            operations += global_linear_block_ops(query, target, match, mismatch, gap);
        }))
        return;
    // Reaching here needs m >= 2, because m of 0 or 1 is handled as a leaf, so both halves are
    // nonempty; e.g. m = 7 gives 3 over 4.
    const std::uint64_t half = query.size() / 2;
    const ChannelView upper = query.first(half), lower = query.from(half);
    const std::uint64_t split =
        linear_space_split(upper, lower, target, match, mismatch, gap).column;
    linear_space_cigar_recurse(upper, target.first(split), match, mismatch, gap, operations);
    linear_space_cigar_recurse(lower, target.from(split), match, mismatch, gap, operations);
}

// A product that overflows, or exceeds full_matrix_cells, takes the divide and conquer; smaller
// pairs get one traceback whose runs become CIGAR text directly.
template <class C>
std::string nw_linear_space_cigar(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                  C gap) {
    std::uint64_t cells;
    if (!__builtin_mul_overflow(std::uint64_t(m), std::uint64_t(n), &cells) &&
        cells <= full_matrix_cells)
        return op_runs_to_cigar(
            nw_linear_traceback_runs<C>(query, m, target, n, match, mismatch, gap));
    std::string operations;
    operations.reserve(m + n);
    linear_space_cigar_recurse<C>({query, 0, m, false}, {target, 0, n, false}, match, mismatch, gap,
                                  operations);
    return operations_to_cigar(operations);
}

std::string nw_linear_space_cigar(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                                  std::int64_t gap, const BandedLinearEngines *banded) {
    // Scores are narrowed into the pair's cell type; supplied banded engines take the place of the
    // scalar path.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        const std::uint8_t *q = pair.query_channels.data(), *t = pair.target_channels.data();
        const std::size_t m = pair.query_channels.size(), n = pair.target_channels.size();
        if (banded)
            return nw_banded_linear_cigar<C>(*banded, q, m, t, n, C(match), C(mismatch), C(gap));
        return nw_linear_space_cigar<C>(q, m, t, n, C(match), C(mismatch), C(gap));
    });
}

// Instantiates every cell type that the header declares extern.
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_LINEAR_SPACE, )

} // namespace tarnwick
