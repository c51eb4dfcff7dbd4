// Vector fills of the global linear recurrence inside a diagonal band, as plain function
// pointers that the baseline CIGAR builders call after the processor guard. Free of Python and
// of vector headers.
#pragma once

#include <cstdint>

#include "cigar/band_geometry.h"

namespace tarnwick {

// One fill: the query (rows) and target (columns) channel codes, the band of diagonals kept,
// and the scores, narrowed to the cell type of `width` bits by the engine. Cells outside the
// band are minus infinity, so every value inside is the score of an alignment that stays in
// the band. The callers pass gap <= 0 unless the band is the whole matrix.
struct BandedLinearTask {
    unsigned width = 0;
    const std::uint8_t *query = nullptr;
    const std::uint8_t *target = nullptr;
    band::Band band;
    std::int64_t match = 0;
    std::int64_t mismatch = 0;
    std::int64_t gap = 0;
};

// Each engine returns false, touching nothing, for a width other than 8, 16, 32 or 64.
struct BandedLinearEngines {
    // row[j - band.row_first()] = H(rows, j) for the band's columns j of the last row, as
    // cells of the task's width.
    bool (*last_row)(const BandedLinearTask &task, void *row);
    // The Direction byte of every band cell under the common tie rule (diagonal, then up,
    // left only when strictly better; the borders are gap runs from the corner): cell i of
    // anti-diagonal t at codes[offsets[t] + i - band.first(t)], for t = 0 .. rows + columns.
    // `codes` has room for a whole vector of bytes past offsets[rows + columns + 1].
    bool (*directions)(const BandedLinearTask &task, const std::uint64_t *offsets,
                       std::uint8_t *codes);
};

// The engines built for each instruction set. Calling one on a processor without that set is
// undefined; the backend guard decides.
const BandedLinearEngines &avx2_banded_linear_engines();
const BandedLinearEngines &avx10_256_banded_linear_engines();

// Bytes past the last code that a fill may write.
inline constexpr std::uint64_t banded_code_slack = 64;

} // namespace tarnwick
