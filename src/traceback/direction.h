// Per-cell traceback codes, the CIGAR result record and the checked size of a direction matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "frame/alignment_path.h"

namespace tarnwick {

namespace profile_traceback::detail {

// Linear gaps: where a cell's score came from. The matrix is row-major with the query as the
// row index, (m + 1) x (n + 1) bytes.
enum class Direction : std::uint8_t { Stop = 0, Diagonal = 1, Up = 2, Left = 3 };

} // namespace profile_traceback::detail

// Affine gaps, one byte per cell: bits 0-1 the source of H (stop, diagonal, the vertical gap F
// of 'D', the horizontal gap E of 'I'); bit 2 F extends the vertical gap above; bit 3 E
// extends the horizontal gap to the left.
namespace affine_direction {
constexpr std::uint8_t stop = 0;
constexpr std::uint8_t diagonal = 1;
constexpr std::uint8_t vertical = 2;
constexpr std::uint8_t horizontal = 3;
constexpr std::uint8_t source_mask = 3;
constexpr std::uint8_t extends_vertical = 4;
constexpr std::uint8_t extends_horizontal = 8;
} // namespace affine_direction

// An affine CIGAR engine's answer: score, half-open ranges and text.
struct CigarResult : AlignmentSpan {
    std::string cigar;
};

// rows x columns cells, refused as a failed allocation when the product cannot be represented,
// before anything is allocated.
inline std::size_t checked_cells(std::uint64_t rows, std::uint64_t columns) {
    std::uint64_t cells;
    if (__builtin_mul_overflow(rows, columns, &cells) ||
        cells > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    return static_cast<std::size_t>(cells);
}

// The n + 1 cells of a score row over n symbols, checked the same way.
inline std::size_t row_cells(std::uint64_t n) {
    if (n >= std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    return static_cast<std::size_t>(n + 1);
}

// (m + 1) x (n + 1) cells, checked the same way.
inline std::size_t direction_matrix_cells(std::uint64_t m, std::uint64_t n) {
    constexpr std::uint64_t limit = std::numeric_limits<std::size_t>::max();
    if (m >= limit || n >= limit)
        throw std::bad_alloc();
    return checked_cells(m + 1, n + 1);
}

// An uninitialised byte matrix: only the cells a fill writes are ever read.
template <class Cell> std::unique_ptr<Cell[]> allocate_direction_matrix(std::size_t cells) {
    return std::unique_ptr<Cell[]>(new Cell[cells]);
}

} // namespace tarnwick
