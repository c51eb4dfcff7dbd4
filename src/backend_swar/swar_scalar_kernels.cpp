// Row-by-row local and global score kernels: rolling rows of H (and of F, the vertical gap
// state), query positions outer, target positions inner; E, the horizontal gap, runs along the
// row.
#include "backend_swar/swar_scalar_kernels.h"

#include <algorithm>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarnwick::backend_swar {

namespace {

// Two's-complement sum in the cell type; the kernel width keeps real scores from wrapping.
template <class Cell> inline Cell add(Cell a, Cell b) {
    using U = std::make_unsigned_t<Cell>;
    // Adds through the unsigned type, so overflow wraps modulo 2^bits instead of being undefined.
    // For example, int8 add(100, 100) gives 200, which wraps to -56.
    return static_cast<Cell>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
}

// Sentinel for an unreachable gap state in the global kernel; it is compared and absorbed, never
// added to.
constexpr std::int64_t minus_infinity = std::numeric_limits<std::int64_t>::min();

// Minus infinity stays minus infinity.
inline std::int64_t add_absorbing(std::int64_t a, std::int64_t b) {
    // Without the check a negative extend would wrap the sentinel: INT64_MIN + (-1) becomes
    // INT64_MAX, which would then win every max.
    return a == minus_infinity ? minus_infinity : add(a, b);
}

// The score of a gap of `length` >= 1 symbols.
inline std::int64_t gap_run(std::int64_t open, std::int64_t extend, std::size_t length) {
    // Computes `open + (length - 1) * extend` in unsigned arithmetic. For example, open -5, extend
    // -1 and length 3 give -7. A length of 0 would wrap `length - 1`.
    return add(open, static_cast<std::int64_t>(static_cast<std::uint64_t>(length - 1) *
                                               static_cast<std::uint64_t>(extend)));
}

} // namespace

// Keeps two rolling rows of H, each target_length + 1 wide. Column 0 is never written, so it stays
// 0 in both rows across swaps.
std::int64_t swar_sw_linear_channel_score(const std::uint8_t *query, std::size_t query_length,
                                          const std::uint8_t *target, std::size_t target_length,
                                          std::int64_t match, std::int64_t mismatch,
                                          std::int64_t gap) {
    if (query_length == 0 || target_length == 0)
        return 0;
    std::vector<std::int64_t> prev(target_length + 1, 0), cur(target_length + 1, 0);
    std::int64_t best = 0;
    for (std::size_t i = 1; i <= query_length; ++i) {
        const std::uint8_t q = query[i - 1];
        // E and F start at 0 at the first column and the first row: H >= E, F, so every
        // other gap candidate is the neighbour's H + gap.
        const bool first_row = i == 1;
        // E at the first column is 0, not the border's H plus gap.
        std::int64_t left = 0;
        for (std::size_t j = 1; j <= target_length; ++j) {
            // In the first row the vertical candidate is 0; with gap 2, for example, add(0, gap)
            // would otherwise let a gap from outside the matrix score 2.
            const std::int64_t up = first_row ? 0 : add(prev[j], gap);
            const std::int64_t diag = add(prev[j - 1], q == target[j - 1] ? match : mismatch);
            // The 0 term is the local restart, so no H is negative and `best` starts at 0.
            const std::int64_t h = std::max({std::int64_t{0}, diag, up, left});
            cur[j] = h;
            best = std::max(best, h);
            // The next column's horizontal candidate is this cell's H plus gap, because the
            // existing rule H >= E lets one value stand for E.
            left = add(h, gap);
        }
        // After the swap `prev` holds the finished row, and the old row is overwritten cell by
        // cell in the next pass.
        std::swap(prev, cur);
    }
    return best;
}

// Affine local scoring: `f_row[j]` carries F down column j from row to row, while `e` carries E
// along the current row.
std::int64_t swar_sw_affine_score64(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_open, std::int64_t gap_extend) {
    if (query_length == 0 || target_length == 0)
        return 0;
    std::vector<std::int64_t> prev(target_length + 1, 0), cur(target_length + 1, 0);
    std::vector<std::int64_t> f_row(target_length + 1, 0);
    std::int64_t best = 0;
    for (std::size_t i = 1; i <= query_length; ++i) {
        const std::uint8_t q = query[i - 1];
        // Both gap states start at 0 (F in the first row, E in the first column), never at
        // minus infinity.
        const bool first_row = i == 1;
        std::int64_t e = 0;
        for (std::size_t j = 1; j <= target_length; ++j) {
            // At j > 1, `cur[j - 1]` is this row's H just computed, so E either opens from the
            // left cell or extends the previous E. At j = 1, E stays 0.
            if (j > 1)
                e = std::max(add(cur[j - 1], gap_open), add(e, gap_extend));
            std::int64_t &f = f_row[j];
            // F opens from H above or extends the F stored for this column in the row above. In
            // the first row it is forced to 0.
            f = first_row ? 0 : std::max(add(prev[j], gap_open), add(f, gap_extend));
            const std::int64_t diag = add(prev[j - 1], q == target[j - 1] ? match : mismatch);
            const std::int64_t h = std::max({std::int64_t{0}, diag, f, e});
            cur[j] = h;
            best = std::max(best, h);
        }
        std::swap(prev, cur);
    }
    return best;
}

// No empty-side early return: an empty query returns the top border, so with target length 3, open
// -5 and extend -1 the result is -7. Two empty sides give 0.
std::int64_t swar_nw_affine_score64(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_open, std::int64_t gap_extend) {
    std::vector<std::int64_t> prev(target_length + 1, 0), cur(target_length + 1, 0);
    // F starts unreachable, so no vertical gap continues from above the first row.
    std::vector<std::int64_t> f_row(target_length + 1, minus_infinity);
    // Fills the top border with the cost of a gap of length j; `prev[0]` stays 0.
    for (std::size_t j = 1; j <= target_length; ++j)
        prev[j] = gap_run(gap_open, gap_extend, j);
    for (std::size_t i = 1; i <= query_length; ++i) {
        const std::uint8_t q = query[i - 1];
        // The left border is the cost of a gap of length i, rewritten on every row because `cur`
        // is swapped.
        cur[0] = gap_run(gap_open, gap_extend, i);
        // E is unreachable at each row's start, so the border cell is reached only through H.
        std::int64_t e = minus_infinity;
        for (std::size_t j = 1; j <= target_length; ++j) {
            std::int64_t &f = f_row[j];
            f = std::max(add_absorbing(f, gap_extend), add(prev[j], gap_open));
            e = std::max(add_absorbing(e, gap_extend), add(cur[j - 1], gap_open));
            const std::int64_t diag = add(prev[j - 1], q == target[j - 1] ? match : mismatch);
            // No 0 term here: the alignment is global and must cover both sequences.
            cur[j] = std::max({diag, f, e});
        }
        std::swap(prev, cur);
    }
    // After the final swap `prev` is the last row, and its last cell is H(query length, target
    // length).
    return prev[target_length];
}

// Local linear scoring in the cell type, with wrapping adds. `cur[0]` stays 0, so a horizontal gap
// may start at the border and cost `gap`.
template <class Token, class Cell>
std::int64_t swar_sw_linear_row_score(const Token *query, std::size_t query_length,
                                      const Token *target, std::size_t target_length, Cell match,
                                      Cell mismatch, Cell gap) {
    if (query_length == 0 || target_length == 0)
        return 0;
    std::vector<Cell> prev(target_length + 1, 0), cur(target_length + 1, 0);
    Cell best = 0;
    for (std::size_t i = 1; i <= query_length; ++i) {
        const Token q = query[i - 1];
        for (std::size_t j = 1; j <= target_length; ++j) {
            // Clamping the vertical candidate at 0 gives the local floor: `h` is at least `up`, so
            // it is never negative.
            const Cell up = std::max(add(prev[j], gap), Cell{0});
            const Cell diag = add(prev[j - 1], q == target[j - 1] ? match : mismatch);
            // At j = 1 this reads `cur[0] = 0`, so with gap -2 a gap entering from the border is
            // scored -2 like any other gap.
            const Cell h = std::max(add(cur[j - 1], gap), std::max(up, diag));
            cur[j] = h;
            best = std::max(best, h);
        }
        std::swap(prev, cur);
    }
    return best;
}

// Global linear scoring. The top border is cumulative: with gap -2, `prev` is 0, -2, -4, and so
// on.
template <class Token, class Cell>
std::int64_t swar_nw_linear_row_score(const Token *query, std::size_t query_length,
                                      const Token *target, std::size_t target_length, Cell match,
                                      Cell mismatch, Cell gap) {
    std::vector<Cell> prev(target_length + 1, 0), cur(target_length + 1, 0);
    for (std::size_t j = 1; j <= target_length; ++j)
        prev[j] = add(prev[j - 1], gap);
    for (std::size_t i = 1; i <= query_length; ++i) {
        const Token q = query[i - 1];
        // Column 0 of row i is i * gap, built on the previous row's border value.
        cur[0] = add(prev[0], gap);
        for (std::size_t j = 1; j <= target_length; ++j) {
            const Cell diag = add(prev[j - 1], q == target[j - 1] ? match : mismatch);
            cur[j] = std::max(add(cur[j - 1], gap), std::max(add(prev[j], gap), diag));
        }
        std::swap(prev, cur);
    }
    // Gives the bottom-right cell, widened from Cell to int64; an empty query returns
    // target_length * gap.
    return prev[target_length];
}

// Explicit instantiations that match the header's extern declarations; each token type pairs with
// the signed cell type of the same width.
#define TARNWICK_SWAR_ROW_SCORES(Token, Cell)                                                      \
    template std::int64_t swar_sw_linear_row_score<Token, Cell>(                                   \
        const Token *, std::size_t, const Token *, std::size_t, Cell, Cell, Cell);                 \
    template std::int64_t swar_nw_linear_row_score<Token, Cell>(                                   \
        const Token *, std::size_t, const Token *, std::size_t, Cell, Cell, Cell);
TARNWICK_SWAR_ROW_SCORES(std::uint8_t, std::int8_t)
TARNWICK_SWAR_ROW_SCORES(std::uint16_t, std::int16_t)
TARNWICK_SWAR_ROW_SCORES(std::uint32_t, std::int32_t)
TARNWICK_SWAR_ROW_SCORES(std::uint64_t, std::int64_t)

} // namespace tarnwick::backend_swar
