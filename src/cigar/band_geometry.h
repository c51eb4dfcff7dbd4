// The cells of a diagonal band of the global matrix, walked by anti-diagonals: cell (i, j)
// lies on anti-diagonal i + j and on diagonal j - i, and the band keeps the diagonals
// low .. high of the (rows + 1) x (columns + 1) matrix. Integer formulas only, shared by the
// vector fills and the baseline walks.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tarnwick::band {

struct Band {
    std::int64_t rows = 0;    // m: query symbols
    std::int64_t columns = 0; // n: target symbols
    std::int64_t low = 0;     // smallest diagonal j - i kept, <= 0
    std::int64_t high = 0;    // largest, >= 0 and > low

    // The band's query positions i on anti-diagonal t: first(t) .. last(t).
    [[gnu::always_inline]] std::int64_t first(std::int64_t t) const {
        return std::max({std::int64_t(0), t - columns, (t - high + 1) >> 1});
    }
    [[gnu::always_inline]] std::int64_t last(std::int64_t t) const {
        return std::min({rows, t, (t - low) >> 1});
    }
    // The last anti-diagonal holding a cell of the band: the corner (rows, columns) when the
    // band reaches it, else the end of the band's part of the last row.
    [[gnu::always_inline]] std::int64_t end() const {
        return std::min(rows + columns, 2 * rows + high);
    }
    // Columns of the last row inside the band.
    [[gnu::always_inline]] std::int64_t row_first() const {
        return std::max(std::int64_t(0), rows + low);
    }
    [[gnu::always_inline]] std::int64_t row_last() const { return std::min(columns, rows + high); }
};

} // namespace tarnwick::band
