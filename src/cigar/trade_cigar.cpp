// Linear-memory local CIGAR: end cell, shortest start, rectangle check, linear-space recursion.
#include "cigar/trade_cigar.h"

#include <algorithm>
#include <vector>

#include "cigar/linear_rows.h"
#include "frame/cell_width.h"
#include "frame/edit_ops.h"
#include "traceback/direction.h"

namespace tarnwick {

using linear_rows::add;

// One local pass over a single in-place row, floored at zero. Only a strictly higher value
// replaces best, so ties keep the first cell in row order.
template <class C>
BestCell<C> sw_linear_best_cell(const std::uint8_t *query, std::size_t m,
                                const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                C gap) {
    // One row in place: h[j] holds the row above until cell j of this row replaces it.
    std::vector<C> h(row_cells(n), C(0));
    BestCell<C> best;
    for (std::size_t i = 1; i <= m; ++i) {
        const std::uint8_t code = query[i - 1];
        // Column 0 of a local matrix is zero, so each row starts with zero as both left and
        // diagonal.
        C diagonal = 0, left = 0;
        for (std::size_t j = 1; j <= n; ++j) {
            const C up = h[j];
            const C value = std::max({C(0), add(diagonal, code == target[j - 1] ? match : mismatch),
                                      add(up, gap), add(left, gap)});
            if (value > best.score)
                best = {value, i, j};
            diagonal = up;
            h[j] = value;
            left = value;
        }
    }
    return best;
}

// The views are the reversed prefixes ending at the end cell, so cell (i, j) here scores the last
// i query and last j target symbols up to it. The first row holding best gives the shortest query
// extent, and std::find then the smallest target extent in that row.
template <class C>
LocalStart sw_linear_find_start(ChannelView query, ChannelView target, C best, C match, C mismatch,
                                C gap) {
    std::vector<std::uint8_t> query_scratch, target_scratch;
    const std::uint8_t *q = linear_rows::contiguous(query, query_scratch);
    const std::uint8_t *t = linear_rows::contiguous(target, target_scratch);
    const std::uint64_t m = query.size(), n = target.size();
    std::vector<C> h(n + 1, C(0));
    for (std::uint64_t j = 1; j <= n; ++j)
        h[j] = add(h[j - 1], gap);
    // Stepped before each row, so row i gets H(i, 0) = i x gap.
    C border = 0;
    for (std::uint64_t i = 1; i <= m; ++i) {
        border = add(border, gap);
        linear_rows::advance_row(q[i - 1], t, n, match, mismatch, gap, border, h.data());
        const auto hit = std::find(h.begin() + 1, h.end(), best);
        if (hit != h.end())
            return {i, static_cast<std::uint64_t>(hit - h.begin()), true};
    }
    // found stays false when no row reaches best.
    return {};
}

template <class C>
std::optional<std::string> sw_trade_cigar(const std::uint8_t *query, std::size_t m,
                                          const std::uint8_t *target, std::size_t n, C match,
                                          C mismatch, C gap) {
    // Empty input, or no positive local score below, gives an empty CIGAR rather than nothing.
    if (m == 0 || n == 0)
        return std::string();
    const BestCell<C> best = sw_linear_best_cell(query, m, target, n, match, mismatch, gap);
    if (best.score <= 0)
        return std::string();
    // Element k of each reversed prefix is the symbol k places before the end cell.
    const LocalStart start = sw_linear_find_start(ChannelView{query, 0, best.query_end, true},
                                                  ChannelView{target, 0, best.target_end, true},
                                                  best.score, match, mismatch, gap);
    if (!start.found)
        return std::nullopt;
    // Back in forward order: e.g. query_end 10 with query_length 4 covers query positions 6 to 9.
    const ChannelView q{query, best.query_end - start.query_length, best.query_end, false};
    const ChannelView t{target, best.target_end - start.target_length, best.target_end, false};
    {
        std::vector<C> row;
        // The rectangle's global score must equal the local best, else no CIGAR is returned; the
        // row is freed before the recursion allocates its own.
        global_linear_last_row(q, t, match, mismatch, gap, row);
        if (row.empty() || row.back() != best.score)
            return std::nullopt;
    }
    std::string operations;
    operations.reserve(start.query_length + start.target_length);
    linear_space_cigar_recurse(q, t, match, mismatch, gap, operations);
    return operations_to_cigar(operations);
}

std::optional<std::string> sw_trade_cigar(const FarrarPair &pair, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap) {
    // Scores are narrowed into the pair's cell type.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        return sw_trade_cigar<C>(pair.query_channels.data(), pair.query_channels.size(),
                                 pair.target_channels.data(), pair.target_channels.size(), C(match),
                                 C(mismatch), C(gap));
    });
}

TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_TRADE_CIGAR, )

} // namespace tarnwick
