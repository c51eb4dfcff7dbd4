// Linear-space global CIGAR: full matrix below the threshold, divide and conquer above it.
#include "cigar/linear_space_cigar.h"

#include <algorithm>

#include "frame/cell_width.h"
#include "frame/edit_ops.h"
#include "traceback/linear_traceback.h"

namespace tarnwick {

namespace {

constexpr std::uint64_t full_matrix_cells = 0xFFFFFF;
constexpr std::uint64_t leaf_cells = 4096;

// The view's codes in its own order: its own storage when forward, else a reversed copy.
const std::uint8_t *contiguous(ChannelView view, std::vector<std::uint8_t> &scratch) {
    if (!view.reversed)
        return view.channels + view.begin;
    scratch.resize(view.size());
    for (std::uint64_t k = 0; k < view.size(); ++k)
        scratch[k] = view[k];
    return scratch.data();
}

template <class C> C add(C a, C b) { return static_cast<C>(a + b); }

} // namespace

namespace {

// One query row over the in-place row h (H of the row above on entry, this row's on exit).
template <class C>
void advance_row(std::uint8_t code, const std::uint8_t *t, std::uint64_t n, C match,
                 C mismatch, C gap, C border, C *h) {
    C diagonal = h[0];
    C left = border;
    h[0] = border;
    for (std::uint64_t j = 1; j <= n; ++j) {
        const C up = h[j];
        const C value = std::max({add(diagonal, code == t[j - 1] ? match : mismatch),
                                  add(up, gap), add(left, gap)});
        diagonal = up;
        h[j] = value;
        left = value;
    }
}

// K query rows at once, skewed by one column per row, so that the K cells of one step are
// independent: row r computes column s - r at step s from the cell row r - 1 computed at step
// s - 1 (its up) and the up it used itself one step before (its diagonal).
template <class C, int K>
void advance_rows(const std::uint8_t *codes, const std::uint8_t *t, std::uint64_t n, C match,
                  C mismatch, C gap, C border, C *h) {
    C last[K], diagonal[K];
    diagonal[0] = h[0];
    for (int r = 0; r < K; ++r) {
        last[r] = border;
        border = add(border, gap);
        if (r > 0)
            diagonal[r] = last[r - 1];
    }
    const C bottom_border = last[K - 1];
    const auto cell = [&](int r, std::uint64_t s) {
        const std::uint64_t column = s - static_cast<std::uint64_t>(r);
        const C up = r == 0 ? h[column] : last[r - 1];
        const C value = std::max({add(diagonal[r], codes[r] == t[column - 1] ? match : mismatch),
                                  add(up, gap), add(last[r], gap)});
        diagonal[r] = up;
        last[r] = value;
        if (r == K - 1)
            h[column] = value;
    };
    // Rows are taken bottom up within a step, so last[r - 1] still holds the step before.
    const std::uint64_t steps = n + K - 1;
    std::uint64_t s = 1;
    for (; s < K && s <= steps; ++s)
        for (int r = K - 1; r >= 0; --r)
            if (s > static_cast<std::uint64_t>(r) && s - r <= n)
                cell(r, s);
    for (; s <= n; ++s)
        for (int r = K - 1; r >= 0; --r)
            cell(r, s);
    for (; s <= steps; ++s)
        for (int r = K - 1; r >= 0; --r)
            if (s - r <= n && s > static_cast<std::uint64_t>(r))
                cell(r, s);
    h[0] = bottom_border;
}

} // namespace

template <class C>
void global_linear_last_row(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                            std::vector<C> &row) {
    constexpr int strip = 8;
    std::vector<std::uint8_t> query_scratch, target_scratch;
    const std::uint8_t *q = contiguous(query, query_scratch);
    const std::uint8_t *t = contiguous(target, target_scratch);
    const std::uint64_t m = query.size(), n = target.size();
    row.assign(n + 1, C(0));
    for (std::uint64_t j = 1; j <= n; ++j)
        row[j] = add(row[j - 1], gap);
    C border = gap; // H(i, 0) of the next row to compute
    std::uint64_t i = 0;
    for (; i + strip <= m; i += strip) {
        advance_rows<C, strip>(q + i, t, n, match, mismatch, gap, border, row.data());
        for (int r = 0; r < strip; ++r)
            border = add(border, gap);
    }
    for (; i < m; ++i) {
        advance_row(q[i], t, n, match, mismatch, gap, border, row.data());
        border = add(border, gap);
    }
}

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

template <class C>
void linear_space_cigar_recurse(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                                std::string &operations) {
    const std::uint64_t m = query.size(), n = target.size();
    if (m == 0) {
        operations.append(n, 'I');
        return;
    }
    if (n == 0) {
        operations.append(m, 'D');
        return;
    }
    std::uint64_t cells;
    if (m == 1 || (!__builtin_mul_overflow(m, n, &cells) && cells <= leaf_cells)) {
        operations += global_linear_block_ops(query, target, match, mismatch, gap);
        return;
    }
    const std::uint64_t half = m / 2;
    const ChannelView upper = query.first(half), lower = query.from(half);
    std::uint64_t split = 0;
    {
        std::vector<C> forward, backward;
        global_linear_last_row(upper, target, match, mismatch, gap, forward);
        global_linear_last_row(lower.reverse(), target.reverse(), match, mismatch, gap, backward);
        // The smallest target column with the best sum of the two halves.
        C best = add(forward[0], backward[n]);
        for (std::uint64_t i = 1; i <= n; ++i) {
            const C sum = add(forward[i], backward[n - i]);
            if (sum > best) {
                best = sum;
                split = i;
            }
        }
    }
    linear_space_cigar_recurse(upper, target.first(split), match, mismatch, gap, operations);
    linear_space_cigar_recurse(lower, target.from(split), match, mismatch, gap, operations);
}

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
    linear_space_cigar_recurse<C>({query, 0, m, false}, {target, 0, n, false}, match, mismatch,
                                  gap, operations);
    return operations_to_cigar(operations);
}

std::string nw_linear_space_cigar(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap) {
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        return nw_linear_space_cigar<C>(pair.query_channels.data(), pair.query_channels.size(),
                                        pair.target_channels.data(), pair.target_channels.size(),
                                        C(match), C(mismatch), C(gap));
    });
}

#define TARNWICK_INSTANTIATE
TARNWICK_LINEAR_SPACE(TARNWICK_INSTANTIATE, std::int8_t)
TARNWICK_LINEAR_SPACE(TARNWICK_INSTANTIATE, std::int16_t)
TARNWICK_LINEAR_SPACE(TARNWICK_INSTANTIATE, std::int32_t)
TARNWICK_LINEAR_SPACE(TARNWICK_INSTANTIATE, std::int64_t)

} // namespace tarnwick
