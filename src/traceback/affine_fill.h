// The affine-gap dynamic programming shared by the affine CIGAR engines, the path-mode
// tracebacks and the score-only passes: one cell update, a full or banded row sweep, and the
// local and global walks over AffineDirection bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "traceback/best_cell.h"
#include "traceback/direction.h"

namespace tarnwick::affine_fill {

template <class T> constexpr T minus_infinity = std::numeric_limits<T>::min();

// Minus infinity absorbs every addition; any other sum wraps in the cell type.
template <class T> inline T add(T a, T b) {
    return a == minus_infinity<T> ? a : static_cast<T>(a + b);
}

template <class T> struct Scores {
    T match, mismatch, gap_open, gap_extend;
};

// Band of |i - j| <= radius; `none` computes every cell.
struct Band {
    static constexpr std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t radius = none;
    bool limited() const { return radius != none; }
    bool contains(std::uint64_t i, std::uint64_t j) const {
        return !limited() || (i > j ? i - j : j - i) <= radius;
    }
};

// The band of the first attempt, or nothing when it would cover the whole pair (so never
// with an empty side).
inline std::optional<Band> attempt_band(std::uint64_t m, std::uint64_t n) {
    const std::uint64_t longest = std::max(m, n);
    const std::uint64_t base = longest <= 511 ? 32 : std::min<std::uint64_t>(longest / 16, 128);
    const std::uint64_t radius = base + (m > n ? m - n : n - m);
    if (radius >= longest)
        return std::nullopt;
    return Band{radius};
}

struct FillResult {
    std::int64_t score = 0; // local: the best cell; global: H(m, n)
    std::uint64_t end_i = 0;
    std::uint64_t end_j = 0;
    bool reached = true; // global: H(m, n) is not minus infinity
};

// The two rows of H and of the vertical gap F that a sweep over n target symbols keeps, every
// cell minus infinity.
template <class T> struct SweepRows {
    std::vector<T> h_prev, h_cur, f_prev, f_cur;
    explicit SweepRows(std::uint64_t n)
        : h_prev(row_cells(n), minus_infinity<T>), h_cur(h_prev), f_prev(h_prev), f_cur(h_prev) {}
    void swap() {
        h_prev.swap(h_cur);
        f_prev.swap(f_cur);
    }
};

// Cells 0..last of row 0: local 0, stop bytes; global 0 at the origin and one gap from the
// corner along the row. The vertical gap of row 0 stays minus infinity.
template <class T, bool Local>
inline void first_row(std::uint64_t last, Scores<T> s, T *h, std::uint8_t *row) {
    using namespace affine_direction;
    h[0] = 0;
    if (row)
        row[0] = stop;
    T border = 0;
    for (std::uint64_t j = 1; j <= last; ++j) {
        if constexpr (Local) {
            h[j] = 0;
        } else {
            border = j == 1 ? s.gap_open : static_cast<T>(border + s.gap_extend);
            h[j] = border;
        }
        if (row)
            row[j] = Local ? stop : (j == 1 ? horizontal : horizontal | extends_horizontal);
    }
}

// Column 0 of row i: local 0, a stop byte; global the border gap from the corner, carried in
// `border` (H(i - 1, 0) on entry, H(i, 0) on exit), opened in row 1 and extended below it.
template <class T, bool Local>
inline void begin_row(std::uint64_t i, Scores<T> s, T &border, T *h, T *f, std::uint8_t *row) {
    using namespace affine_direction;
    if constexpr (Local) {
        h[0] = 0;
        if (row)
            row[0] = stop;
    } else {
        border = i == 1 ? s.gap_open : static_cast<T>(border + s.gap_extend);
        h[0] = border;
        if (row)
            row[0] = i == 1 ? vertical : vertical | extends_vertical;
    }
    f[0] = minus_infinity<T>;
}

// Cells lo..hi of row i from H and F of the row above and H of this row's cell lo - 1; the
// horizontal gap E enters cell lo at minus infinity. Diagonal first, then the vertical gap F,
// the horizontal gap E only when strictly better; extension wins ties over opening. Local
// cells of 0 or less stop, and `best` keeps the end cell. With `row`, each cell's direction
// byte.
template <class T, bool Local>
inline void sweep_row(std::uint8_t code, const std::uint8_t *target, std::uint64_t i,
                      std::uint64_t lo, std::uint64_t hi, Scores<T> s, const T *h_prev,
                      const T *f_prev, T *h_cur, T *f_cur, std::uint8_t *row, BestCell<T> &best) {
    using namespace affine_direction;
    T e = minus_infinity<T>;
    for (std::uint64_t j = lo; j <= hi; ++j) {
        const T f_open = add(h_prev[j], s.gap_open);
        const T f_ext = add(f_prev[j], s.gap_extend);
        const bool f_extends = f_ext >= f_open;
        const T f = f_extends ? f_ext : f_open;
        const T e_open = add(h_cur[j - 1], s.gap_open);
        const T e_ext = add(e, s.gap_extend);
        const bool e_extends = e_ext >= e_open;
        e = e_extends ? e_ext : e_open;
        T value = add(h_prev[j - 1], code == target[j - 1] ? s.match : s.mismatch);
        std::uint8_t source = diagonal;
        if (f > value) {
            value = f;
            source = vertical;
        }
        if (e > value) {
            value = e;
            source = horizontal;
        }
        if constexpr (Local) {
            if (value <= 0) {
                value = 0;
                source = stop;
            } else if (value > best.score) {
                best = {value, i, j};
            }
        }
        h_cur[j] = value;
        f_cur[j] = f;
        if (row)
            row[j] = static_cast<std::uint8_t>(source | (f_extends ? extends_vertical : 0) |
                                               (e_extends ? extends_horizontal : 0));
    }
}

// Rows i = 1..m, columns inside the band. Local cells of 0 or less stop (end cell: the first
// strict maximum in row order); global borders are one gap from the corner. With `matrix`
// given, a direction matrix of `cells` bytes (the checked size, taken before anything is
// allocated) is allocated after the rows and filled; without it only the scores are kept.
template <class T, bool Local>
FillResult fill(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                std::uint64_t n, Scores<T> s, Band band,
                std::unique_ptr<std::uint8_t[]> *matrix = nullptr, std::size_t cells = 0) {
    constexpr T ninf = minus_infinity<T>;
    const std::uint64_t stride = n + 1;
    SweepRows<T> rows(n);
    std::uint8_t *dirs = nullptr;
    if (matrix) {
        *matrix = allocate_direction_matrix<std::uint8_t>(cells);
        dirs = matrix->get();
    }
    first_row<T, Local>(std::min(band.radius, n), s, rows.h_prev.data(), dirs);
    BestCell<T> best;
    T border = 0;
    for (std::uint64_t i = 1; i <= m; ++i) {
        const bool on_border = !band.limited() || i <= band.radius;
        const std::uint64_t lo = on_border ? 1 : i - band.radius;
        const std::uint64_t hi = band.limited() ? std::min(n, i + band.radius) : n;
        if (band.limited()) {
            if (hi < lo)
                return {0, 0, 0, false};
            const std::uint64_t last = std::min(hi + 1, n);
            for (std::uint64_t j = lo - 1; j <= last; ++j)
                rows.h_cur[j] = rows.f_cur[j] = ninf;
        }
        std::uint8_t *row = dirs ? dirs + i * stride : nullptr;
        if (on_border)
            begin_row<T, Local>(i, s, border, rows.h_cur.data(), rows.f_cur.data(), row);
        sweep_row<T, Local>(query[i - 1], target, i, lo, hi, s, rows.h_prev.data(),
                            rows.f_prev.data(), rows.h_cur.data(), rows.f_cur.data(), row, best);
        rows.swap();
    }
    if constexpr (Local)
        return {best.score, best.query_end, best.target_end, true};
    return {rows.h_prev[n], m, n, rows.h_prev[n] != ninf};
}

enum class WalkState { match, vertical, horizontal };

// One step inside a gap: its letter, one cell back, and the gap goes on while the cell just
// left extends it and the next cell is not on the border.
template <class Emit>
void gap_step(char letter, std::uint64_t &index, bool extends, WalkState &state, Emit &emit) {
    emit(letter);
    if (index <= 1 || !extends)
        state = WalkState::match;
    --index;
}

// One step of the three-state walk at (i, j), whose direction byte is `byte`: in the match
// state a diagonal emits '=' or 'X' and moves, a gap source enters its gap at the same cell;
// in a gap state one gap letter. False when the walk stops here (a stop byte in the match
// state).
template <class Emit>
inline bool walk_step(const std::uint8_t *query, const std::uint8_t *target, std::uint8_t byte,
                      std::uint64_t &i, std::uint64_t &j, WalkState &state, Emit &emit) {
    using namespace affine_direction;
    if (state == WalkState::match) {
        const std::uint8_t source = byte & source_mask;
        if (source == stop)
            return false;
        if (source == diagonal) {
            emit(query[i - 1] == target[j - 1] ? '=' : 'X');
            --i;
            --j;
        } else {
            state = source == vertical ? WalkState::vertical : WalkState::horizontal;
        }
    } else if (state == WalkState::vertical) {
        gap_step('D', i, byte & extends_vertical, state, emit);
    } else {
        gap_step('I', j, byte & extends_horizontal, state, emit);
    }
    return true;
}

// Local walk from the end cell in the match state until a stop byte; `emit` receives the
// letters from the alignment's end to its start. False when the walk needs a cell outside the
// band. Leaves (i, j) at the start cell.
template <class Emit>
bool walk_local(const std::uint8_t *query, const std::uint8_t *target, std::uint64_t n,
                const std::uint8_t *dirs, Band band, std::uint64_t &i, std::uint64_t &j,
                Emit &&emit) {
    const std::uint64_t stride = n + 1;
    WalkState state = WalkState::match;
    for (;;) {
        if (!band.contains(i, j))
            return false;
        if (!walk_step(query, target, dirs[i * stride + j], i, j, state, emit))
            return true;
    }
}

// Global walk from (m, n) to the origin: a walk that reaches row 0 or column 0 finishes along
// the border gap.
template <class Emit>
bool walk_global(const std::uint8_t *query, const std::uint8_t *target, std::uint64_t m,
                 std::uint64_t n, const std::uint8_t *dirs, Band band, Emit &&emit) {
    const std::uint64_t stride = n + 1;
    WalkState state = WalkState::match;
    std::uint64_t i = m, j = n;
    while (i > 0 || j > 0) {
        if (!band.contains(i, j))
            return false;
        if (state == WalkState::match && (i == 0 || j == 0)) {
            state = i == 0 ? WalkState::horizontal : WalkState::vertical;
            continue;
        }
        if (!walk_step(query, target, dirs[i * stride + j], i, j, state, emit))
            return true;
    }
    return true;
}

// The score and ranges of the alignment walked.
using Alignment = AlignmentSpan;

// Fill over the band (or the whole matrix) and walk back, letters to `emit` from the end of
// the alignment to its start. Nothing when a known score is given and missed, or when the
// walk leaves the band. An empty local result has no letters and all zero fields.
template <class T, bool Local, class Emit>
std::optional<Alignment> align(const std::uint8_t *query, std::uint64_t m,
                               const std::uint8_t *target, std::uint64_t n, Scores<T> scores,
                               Band band, std::optional<std::int64_t> known, Emit &&emit) {
    const std::size_t cells = direction_matrix_cells(m, n);
    std::unique_ptr<std::uint8_t[]> dirs;
    const FillResult end = fill<T, Local>(query, m, target, n, scores, band, &dirs, cells);
    if (known && (!end.reached || end.score != *known))
        return std::nullopt;
    if (Local && end.end_i == 0 && end.end_j == 0)
        return Alignment{};
    std::uint64_t i = end.end_i, j = end.end_j;
    if constexpr (Local) {
        if (!walk_local(query, target, n, dirs.get(), band, i, j, emit))
            return std::nullopt;
        return Alignment{end.score, i, end.end_i, j, end.end_j};
    } else {
        if (!walk_global(query, target, m, n, dirs.get(), band, emit))
            return std::nullopt;
        return Alignment{end.score, 0, m, 0, n};
    }
}

} // namespace tarnwick::affine_fill
