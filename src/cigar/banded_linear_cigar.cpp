// Banded global linear CIGARs: the band rule, the band search, the walk over banded direction
// codes and the divide and conquer on banded score rows.
#include "cigar/banded_linear_cigar.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "cigar/linear_rows.h"
#include "cigar/linear_space_cigar.h"
#include "frame/edit_ops.h"
#include "frame/errors.h"
#include "traceback/linear_traceback.h"

namespace tarnwick {

namespace {

using linear_rows::contiguous;

// Views shorter than this on either side are filled by the scalar rows: their anti-diagonals
// are too short for vectors.
constexpr std::int64_t vector_sides = 16;
// The band of the first score pass, either side of the diagonals between the two corners.
constexpr std::int64_t first_search_band = 64;

// A path through diagonal d = j - i of an m x n matrix takes at most
// D(d) = min(m, n) - (how far d lies outside [min(0, n - m), max(0, n - m)]) diagonal steps,
// and each diagonal step replaces two gaps, so its score is at most
// (m + n) x gap + D(d) x per_diagonal, per_diagonal = max(0, max(match, mismatch) - 2 x gap).
// An optimal alignment scores at least as much as any alignment, so the diagonals whose bound
// is below a known alignment score hold no cell of any optimal alignment.
struct BandRule {
    std::int64_t gap = 0;
    __int128 per_diagonal = 0;

    BandRule(std::int64_t match, std::int64_t mismatch, std::int64_t gap_score)
        : gap(gap_score), per_diagonal(std::max<__int128>(0, __int128(std::max(match, mismatch)) -
                                                                 2 * __int128(gap_score))) {}

    static band::Band whole(std::int64_t m, std::int64_t n) { return {m, n, -m, n}; }
    static bool is_whole(const band::Band &b) { return b.low == -b.rows && b.high == b.columns; }

    // The diagonals between the two corners and `extra` more on either side.
    static band::Band around(std::int64_t m, std::int64_t n, std::int64_t extra) {
        band::Band b{m, n, std::max(-m, std::min<std::int64_t>(0, n - m) - extra),
                     std::min(n, std::max<std::int64_t>(0, n - m) + extra)};
        // Both parities of diagonal, so that every anti-diagonal meets the band.
        if (b.high == b.low) {
            if (b.high < n)
                ++b.high;
            else
                --b.low;
        }
        return b;
    }

    // Every cell of every alignment scoring at least `score` lies in this band.
    band::Band holding(std::int64_t m, std::int64_t n, std::int64_t score) const {
        if (gap > 0 || per_diagonal == 0)
            return whole(m, n);
        const __int128 room =
            __int128(m + n) * gap + per_diagonal * __int128(std::min(m, n)) - __int128(score);
        const __int128 extra = room < 0 ? 0 : room / per_diagonal;
        return around(m, n, static_cast<std::int64_t>(std::min<__int128>(extra, std::max(m, n))));
    }
};

template <class C> struct BandedLinear {
    const BandedLinearEngines &engines;
    C match, mismatch, gap;
    BandRule rule;

    BandedLinear(const BandedLinearEngines &e, C match_score, C mismatch_score, C gap_score)
        : engines(e), match(match_score), mismatch(mismatch_score), gap(gap_score),
          rule(match_score, mismatch_score, gap_score) {}

    BandedLinearTask task(const std::uint8_t *q, const std::uint8_t *t, band::Band b) const {
        return {8 * sizeof(C), q, t, b, match, mismatch, gap};
    }

    // H(rows, j) for the band's columns of the last row.
    std::vector<C> last_row(const std::uint8_t *q, const std::uint8_t *t, band::Band b) const {
        std::vector<C> row(static_cast<std::size_t>(b.row_last() - b.row_first() + 1));
        if (!engines.last_row(task(q, t, b), row.data()))
            raise_runtime_error("unsupported profile traceback width");
        return row;
    }

    // A band that holds every optimal alignment of the pair: the score of the best alignment
    // inside a narrow band bounds the optimum from below, and the band rule turns it into the
    // diagonals an optimal alignment can use. The narrow band doubles while its score still
    // rises and it stays cheaper than the band it implies.
    band::Band search(const std::uint8_t *q, std::int64_t m, const std::uint8_t *t,
                      std::int64_t n) const {
        if (rule.gap > 0 || rule.per_diagonal == 0)
            return BandRule::whole(m, n);
        std::int64_t previous = 0;
        for (std::int64_t extra = first_search_band;; extra *= 2) {
            const band::Band narrow = BandRule::around(m, n, extra);
            const std::int64_t score = last_row(q, t, narrow).back();
            const band::Band held = rule.holding(m, n, score);
            if (BandRule::is_whole(narrow) || held.high - held.low <= narrow.high - narrow.low ||
                (extra > first_search_band && score == previous) ||
                2 * (narrow.high - narrow.low) >= held.high - held.low)
                return held;
            previous = score;
        }
    }

    // Fills the band's direction codes and walks them from (m, n), handing each letter to
    // `emit`; false if the walk would leave the band, which a band from the rule never lets it.
    template <class Emit>
    bool walk(const std::uint8_t *q, const std::uint8_t *t, band::Band b, Emit &&emit) const {
        const std::int64_t m = b.rows, n = b.columns;
        std::vector<std::uint64_t> offsets(static_cast<std::size_t>(m + n + 2));
        for (std::int64_t d = 0; d <= m + n; ++d) {
            const std::int64_t cells = std::max<std::int64_t>(0, b.last(d) - b.first(d) + 1);
            offsets[d + 1] = offsets[d] + static_cast<std::uint64_t>(cells);
        }
        auto codes =
            std::make_unique_for_overwrite<std::uint8_t[]>(offsets[m + n + 1] + banded_code_slack);
        if (!engines.directions(task(q, t, b), offsets.data(), codes.get()))
            raise_runtime_error("unsupported profile traceback width");
        std::int64_t i = m, j = n;
        while (i > 0 || j > 0) {
            const std::int64_t d = i + j, first = b.first(d);
            if (i < first || i > b.last(d))
                return false;
            switch (codes[offsets[d] + static_cast<std::uint64_t>(i - first)]) {
            case 1:
                emit(q[i - 1] == t[j - 1] ? '=' : 'X');
                --i;
                --j;
                break;
            case 2:
                emit('D');
                --i;
                break;
            case 3:
                emit('I');
                --j;
                break;
            default:
                return false;
            }
        }
        return true;
    }

    // The full-matrix walk's operations of a leaf, in alignment order, appended to `operations`.
    void leaf(ChannelView query, ChannelView target, band::Band b, std::string &operations) const {
        if (std::min(b.rows, b.columns) >= vector_sides) {
            std::vector<std::uint8_t> query_scratch, target_scratch;
            const std::uint8_t *q = contiguous(query, query_scratch);
            const std::uint8_t *t = contiguous(target, target_scratch);
            const std::size_t first = operations.size();
            if (walk(q, t, b, [&](char op) { operations.push_back(op); })) {
                std::reverse(operations.begin() + static_cast<std::ptrdiff_t>(first),
                             operations.end());
                return;
            }
            operations.resize(first);
        }
        operations += global_linear_block_ops(query, target, match, mismatch, gap);
    }

    // The divide and conquer of linear_space_cigar_recurse with every score row inside the
    // band of its view pair. The split column is the first whose two halves sum to the
    // optimum: the column of a cell of some optimal alignment, so inside the band, where the
    // banded rows are exact; every other banded sum is at most its true sum. The halves'
    // optima are the two row values there, which give the halves' own bands.
    void recurse(ChannelView query, ChannelView target, band::Band b,
                 std::string &operations) const {
        if (linear_space_unsplit(query, target, operations,
                                 [&] { leaf(query, target, b, operations); }))
            return;
        const std::uint64_t m = query.size(), n = target.size(), half = m / 2;
        const ChannelView upper = query.first(half), lower = query.from(half);
        LinearSplit<C> split;
        if (std::int64_t(half) >= vector_sides && std::int64_t(n) >= vector_sides) {
            std::vector<std::uint8_t> qs, ts, qr, tr;
            const std::int64_t delta = std::int64_t(n) - std::int64_t(m);
            const band::Band top{std::int64_t(half), std::int64_t(n), b.low, b.high};
            const band::Band bottom{std::int64_t(m - half), std::int64_t(n), delta - b.high,
                                    delta - b.low};
            const std::vector<C> forward =
                last_row(contiguous(upper, qs), contiguous(target, ts), top);
            const std::vector<C> backward =
                last_row(contiguous(lower.reverse(), qr), contiguous(target.reverse(), tr), bottom);
            // The columns of the cut row inside both bands (the same columns).
            const std::uint64_t f0 = top.row_first(), b0 = bottom.row_first();
            split = first_best_split(forward, f0, backward, b0,
                                     std::max<std::uint64_t>(f0, n - bottom.row_last()),
                                     std::min<std::uint64_t>(top.row_last(), n - b0), n);
        } else {
            split = linear_space_split(upper, lower, target, match, mismatch, gap);
        }
        const std::int64_t column = std::int64_t(split.column);
        recurse(upper, target.first(split.column),
                rule.holding(std::int64_t(half), column, split.upper), operations);
        recurse(lower, target.from(split.column),
                rule.holding(std::int64_t(m - half), std::int64_t(n) - column, split.lower),
                operations);
    }
};

} // namespace

template <class C>
std::string nw_banded_linear_cigar(const BandedLinearEngines &engines, const std::uint8_t *query,
                                   std::size_t m, const std::uint8_t *target, std::size_t n,
                                   C match, C mismatch, C gap) {
    if (std::min(m, n) < std::size_t(vector_sides))
        return nw_linear_space_cigar<C>(query, m, target, n, match, mismatch, gap);
    const BandedLinear<C> banded(engines, match, mismatch, gap);
    const std::int64_t rows = std::int64_t(m), columns = std::int64_t(n);
    const band::Band b = banded.search(query, rows, target, columns);
    std::uint64_t cells;
    if (!__builtin_mul_overflow(std::uint64_t(m), std::uint64_t(n), &cells) &&
        cells <= full_matrix_cells) {
        OpRuns runs = make_op_runs();
        if (banded.walk(query, target, b, [&](char op) { push_op_run(runs, op); }))
            return op_runs_to_cigar(runs);
        return nw_linear_space_cigar<C>(query, m, target, n, match, mismatch, gap);
    }
    std::string operations;
    operations.reserve(m + n);
    banded.recurse({query, 0, m, false}, {target, 0, n, false}, b, operations);
    return operations_to_cigar(operations);
}

template <class C>
std::string nw_banded_linear_operations(const BandedLinearEngines &engines,
                                        const std::uint8_t *query, std::size_t m,
                                        const std::uint8_t *target, std::size_t n, C match,
                                        C mismatch, C gap) {
    std::string operations;
    operations.reserve(m + n);
    if (std::min(m, n) >= std::size_t(vector_sides)) {
        const BandedLinear<C> banded(engines, match, mismatch, gap);
        const std::int64_t rows = std::int64_t(m), columns = std::int64_t(n);
        const band::Band b =
            gap > 0 ? BandRule::whole(rows, columns) : banded.search(query, rows, target, columns);
        if (banded.walk(query, target, b, [&](char op) { operations.push_back(op); })) {
            std::reverse(operations.begin(), operations.end());
            return operations;
        }
        operations.clear();
    }
    nw_linear_traceback_append<C>(query, m, target, n, match, mismatch, gap, operations);
    return operations;
}

TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_BANDED_LINEAR, )

} // namespace tarnwick
