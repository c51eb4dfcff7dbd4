// Checkpointed affine CIGARs, local and global: the checkpoint store, the forward pass, the
// band recompute and the three-state walk that carries its state from band to band.
#include "cigar/affine_checkpoints.h"

#include <algorithm>

#include "frame/cell_width.h"
#include "frame/edit_ops.h"
#include "traceback/affine_fill.h"

namespace tarnwick {

// Example: a target of 1023 symbols gives 65536 / 1024 = 64 rows per band; 100 symbols gives 648,
// clamped to 128; 65536 or more gives 0, raised to 16. The length test also keeps target_length +
// 1 from wrapping to zero at the largest value.
std::uint64_t checkpoint_interval(std::uint64_t target_length) {
    const std::uint64_t per_band = target_length >= 65536 ? 0 : 65536 / (target_length + 1);
    return std::min<std::uint64_t>(128, std::max<std::uint64_t>(16, per_band));
}

// There is one slot per stored row 0, k, 2k ... up to the query length. Example: query length 300
// and k = 128 give count 3, for rows 0, 128 and 256.
template <class T>
AffineCheckpoints<T>::AffineCheckpoints(std::uint64_t query_length, std::uint64_t target_length)
    : interval(checkpoint_interval(target_length)), count(query_length / interval + 1),
      row_length(row_cells(target_length)) {
    const std::size_t cells = checked_cells(count, row_length);
    h_rows.resize(cells);
    f_rows.resize(cells);
}

namespace {

using affine_fill::Scores;
using affine_fill::SweepRows;
using affine_fill::WalkState;

// Rows first..last over whole rows, from H and F of row first - 1 in `rows.h_prev` and
// `rows.f_prev`. With `dirs`, row r's bytes go to dirs + (r - first) * (n + 1). `after_row`
// sees each finished row before the rows swap.
template <class T, bool Local, class AfterRow>
void sweep_rows(const std::uint8_t *query, std::uint64_t first, std::uint64_t last,
                const std::uint8_t *target, std::uint64_t n, Scores<T> s, SweepRows<T> &rows,
                std::uint8_t *dirs, BestCell<T> &best, AfterRow &&after_row) {
    // The column-0 value of the row above `first` seeds begin_row's border for the rows that
    // follow.
    T border = rows.h_prev[0];
    for (std::uint64_t i = first; i <= last; ++i) {
        // A null `dirs` means no direction bytes are kept, as in the forward pass.
        std::uint8_t *row = dirs ? dirs + (i - first) * (n + 1) : nullptr;
        affine_fill::begin_row<T, Local>(i, s, border, rows.h_cur.data(), rows.f_cur.data(), row);
        // Row i scores query symbol i - 1 against target columns 1 .. n.
        affine_fill::sweep_row<T, Local>(query[i - 1], target, i, 1, n, s, rows.h_prev.data(),
                                         rows.f_prev.data(), rows.h_cur.data(), rows.f_cur.data(),
                                         row, best);
        after_row(i, rows);
        // After the swap, h_prev and f_prev hold row i, so when the loop ends they hold row
        // `last`.
        rows.swap();
    }
}

template <class T>
void store_row(AffineCheckpoints<T> &store, std::uint64_t slot, const std::vector<T> &h,
               const std::vector<T> &f) {
    std::copy(h.begin(), h.end(), store.h_slot(slot));
    std::copy(f.begin(), f.end(), store.f_slot(slot));
}

// Two rows per state; row 0 is the border (local 0, global one gap from the corner) with F at
// minus infinity, and every k-th row is copied into the store as it is finished.
template <class T, bool Local>
BestCell<T> checkpoint_pass(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                            std::uint64_t n, Scores<T> s, AffineCheckpoints<T> &store) {
    SweepRows<T> rows(n);
    // Only H of row 0 is written here; f_prev keeps the values it was built with, and slot 0
    // stores both.
    affine_fill::first_row<T, Local>(n, s, rows.h_prev.data(), nullptr);
    store_row(store, 0, rows.h_prev, rows.f_prev);
    BestCell<T> best;
    const std::uint64_t k = store.interval;
    sweep_rows<T, Local>(query, 1, m, target, n, s, rows, nullptr, best,
                         [&](std::uint64_t i, const SweepRows<T> &finished) {
                             // Example: with k = 16, finished row 48 goes to slot 3. The last row
                             // stored is floor(m / k) * k, which is always below `count` slots.
                             if (i % k == 0)
                                 store_row(store, i / k, finished.h_cur, finished.f_cur);
                         });
    if constexpr (Local)
        return best;
    // Global: the end cell is the corner (m, n), read from h_prev, which holds row m after the
    // sweep. For m = 0 no row is swept, so this is H(0, n) of the border row.
    return {rows.h_prev[n], m, n};
}

template <class T, bool Local>
CigarResult checkpointed_cigar(const std::uint8_t *query, std::uint64_t m,
                               const std::uint8_t *target, std::uint64_t n, Scores<T> s) {
    // Local pairs with an empty side return before anything is allocated.
    if (Local && (m == 0 || n == 0))
        return {};
    AffineCheckpoints<T> store(m, n);
    const BestCell<T> end = checkpoint_pass<T, Local>(query, m, target, n, s, store);
    if ((Local && end.score <= 0) || (m == 0 && n == 0))
        return {};
    OpRuns runs = make_op_runs();
    auto emit = [&](char op) { push_op_run(runs, op); };
    const std::uint64_t k = store.interval, stride = store.row_length;
    std::vector<std::uint8_t> dirs;
    SweepRows<T> rows(n);
    BestCell<T> band_best;
    // The walk starts at the end cell in the match state. That state is not reset between bands.
    std::uint64_t i = end.query_end, j = end.target_end;
    WalkState state = WalkState::match;
    bool stopped = false;
    while (!stopped) {
        // On the border, global walks emit the remaining run: insertions while i is 0, deletions
        // while j is 0.
        if (i == 0 || j == 0) {
            // Global: the rest is one border gap; local walks end on the border.
            for (; !Local && j > 0; --j)
                emit('I');
            for (; !Local && i > 0; --i)
                emit('D');
            break;
        }
        // The band c + 1 .. last below the stored row c holds row i.
        const std::uint64_t c = (i - 1) - (i - 1) % k;
        const std::uint64_t last = std::min(m, c + k);
        dirs.resize(checked_cells(last - c, stride));
        // Reloading H and F of row c makes the recomputed band match the forward pass cell for
        // cell, including vertical gaps open across the cut.
        std::copy_n(store.h_slot(c / k), stride, rows.h_prev.begin());
        std::copy_n(store.f_slot(c / k), stride, rows.f_prev.begin());
        // band_best is not used for the result, and no rows are stored, so the row callback does
        // nothing.
        sweep_rows<T, Local>(query, c + 1, last, target, n, s, rows, dirs.data(), band_best,
                             [](std::uint64_t, const SweepRows<T> &) {});
        // walk_step reads the byte of (i, j), moves i, j and the state, and returns false when the
        // walk ends. Once i reaches c, the outer loop recomputes the band above.
        while (i > c && !stopped)
            stopped = !affine_fill::walk_step(query, target, dirs[(i - c - 1) * stride + j], i, j,
                                              state, emit);
    }
    // Local range: from where the walk stopped to the end cell.
    if constexpr (Local)
        return {{end.score, i, end.query_end, j, end.target_end}, op_runs_to_cigar(runs)};
    return {{end.score, 0, m, 0, n}, op_runs_to_cigar(runs)};
}

} // namespace

template <class T>
BestCell<T> affine_checkpoint_pass(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                   const std::uint8_t *target, std::size_t n, T match, T mismatch,
                                   T gap_open, T gap_extend, AffineCheckpoints<T> &store) {
    // The runtime kind selects the Local or Global instance at compile time.
    return with_alignment_kind(kind, [&]<bool local>() {
        return checkpoint_pass<T, local>(query, m, target, n,
                                         {match, mismatch, gap_open, gap_extend}, store);
    });
}

template <class T>
CigarResult affine_checkpointed_cigar(AlignmentKind kind, const std::uint8_t *query, std::size_t m,
                                      const std::uint8_t *target, std::size_t n, T match,
                                      T mismatch, T gap_open, T gap_extend) {
    return with_alignment_kind(kind, [&]<bool local>() {
        return checkpointed_cigar<T, local>(query, m, target, n,
                                            {match, mismatch, gap_open, gap_extend});
    });
}

CigarResult affine_checkpointed_cigar(AlignmentKind kind, const FarrarPair &pair,
                                      std::int64_t match, std::int64_t mismatch,
                                      std::int64_t gap_open, std::int64_t gap_extend) {
    // The pair's width picks T, and each score is converted to T.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class T>() {
        return affine_checkpointed_cigar<T>(kind, pair.query_channels.data(),
                                            pair.query_channels.size(), pair.target_channels.data(),
                                            pair.target_channels.size(), T(match), T(mismatch),
                                            T(gap_open), T(gap_extend));
    });
}

// Defines the instances that the header declares extern, one per cell type.
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_CHECKPOINTED_CIGAR, )

} // namespace tarnwick
