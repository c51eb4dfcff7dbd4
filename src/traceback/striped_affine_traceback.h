// Striped affine traceback, local and global: Farrar's striped recurrence on the local affine
// state, one direction byte per striped cell of every target column (the source of H, whether
// the vertical gap F extends, whether the horizontal gap E extends), the vertical gaps that
// cross lanes repaired by correction passes that rewrite those bytes, and a walk back from the
// end cell. The bytes, the score and the end cell are those of the full matrix of the same
// recurrence under the tie rule, whatever the lane width. Requires TARNWICK_ISA.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "frame/cell_width.h"
#include "profile/affine_states.h"
#include "profile/aligned_vector.h"
#include "profile/lane_ops.h"
#include "score/affine_local_kernel.h"
#include "traceback/traceback_engine_entries.h"
#include "traceback/traceback_engines.h"

namespace tarnwick::TARNWICK_ISA {

namespace striped_affine_detail {

// One striped affine traceback between its steps: the work rows of the state, the E-extension
// flags and the codes of the column being computed, the lane constants and the local end cell.
// Every step is inlined into the column loop, which keeps the values in registers.
template <class Ops, class T, bool local> struct AffineColumns {
    using L = LaneOps<Ops, T>;
    using U = std::make_unsigned_t<T>;
    using Vec = typename L::Vec;
    using Mask = typename L::Mask;
    static constexpr std::size_t lanes = L::lanes;

    const StripedAffineState<U> &s;
    const T o, x;
    const std::uint64_t S, row;
    // E-extension flags of the next column, -1 where the horizontal gap extends.
    AlignedVector<T> e_extends;
    T *h_load, *h_store, *e;
    const T *profile;
    // The codes of the column being computed, one per lane of T: the byte row itself for
    // 8-bit lanes, else a row of T narrowed into the byte row once the column is done.
    AlignedVector<T> wide_codes;
    const Vec zero = L::zero(), ones = L::broadcast(T(-1)), vo = L::broadcast(o),
              vx = L::broadcast(x), minus_inf = L::broadcast(L::minimum);
    const Vec code_diagonal = L::broadcast(T(1)), code_vertical = L::broadcast(T(2)),
              code_horizontal = L::broadcast(T(3)), source_bits = L::broadcast(T(3)),
              bit_vertical = L::broadcast(T(4)), bit_horizontal = L::broadcast(T(8));
    const RealLanes real;
    const Mask real_before, real_after;
    // Extension never costs more than opening and neither is positive: one carry across the
    // lanes settles a column; otherwise the corrections sweep until nothing changes.
    const bool carry_regime = o <= x && x <= 0;
    // The local end cell: highest score, then smallest query end, then smallest target end.
    std::int64_t best = 0;
    std::uint64_t best_query_end = 0, best_target_end = 0;

    // The starting rows: local all 0; global the left border H(p, 0) and E = o + H(p, 0), H of
    // the column being computed at minus infinity.
    AffineColumns(StripedAffineState<U> &state, std::uint64_t m)
        : s(state), o(static_cast<T>(state.gap_open)), x(static_cast<T>(state.gap_extend)),
          S(state.segments), row(S * lanes), e_extends(row),
          h_load(reinterpret_cast<T *>(state.h_load.data())),
          h_store(reinterpret_cast<T *>(state.h_store.data())),
          e(reinterpret_cast<T *>(state.e.data())),
          profile(reinterpret_cast<const T *>(state.profile.data())),
          wide_codes(sizeof(T) == 1 ? 0 : row), real(real_lanes(m, S, int(lanes))),
          real_before(L::gt(zero, low_lanes_mask<L>(real.lanes_before))),
          real_after(L::gt(zero, low_lanes_mask<L>(real.lanes_after))) {
        if constexpr (local) {
            for (std::uint64_t k = 0; k < row; ++k)
                h_load[k] = h_store[k] = e[k] = 0;
        } else {
            fill_affine_boundary<U>(U(o), U(x), m, S, reinterpret_cast<U *>(h_load),
                                    reinterpret_cast<U *>(e));
            for (std::uint64_t k = 0; k < row; ++k)
                h_store[k] = L::minimum;
        }
    }

    [[gnu::always_inline]] Mask real_mask(std::uint64_t i) const {
        return i < real.split ? real_before : real_after;
    }
    // Sums that keep minus infinity in the global engine; plain lane additions locally.
    [[gnu::always_inline]] Vec plus(Vec a, Vec b) const {
        if constexpr (local)
            return L::add(a, b);
        else
            return L::add_absorbing(a, b);
    }
    [[gnu::always_inline]] bool nonzero(Vec v) const {
        return L::any(L::mask_or(L::gt(v, zero), L::gt(zero, v)));
    }
    // -1 in the lanes where extending scores at least as much as opening.
    [[gnu::always_inline]] Vec extends(Vec extended, Vec opened) const {
        return L::select(L::gt(opened, extended), zero, ones);
    }

    // The candidates of segment i in column j that beat the local end cell so far.
    [[gnu::always_inline]] void offer(std::uint64_t i, std::uint64_t j, Vec h, Mask candidates) {
        const T threshold = T(best > 0 ? best - 1 : 0);
        const std::uint32_t bits =
            L::lane_bits(L::mask_and(candidates, L::gt(h, L::broadcast(threshold))));
        if (!bits)
            return;
        alignas(64) T lane_values[lanes];
        L::store(lane_values, h);
        for (std::uint32_t b = bits; b; b &= b - 1) {
            const unsigned k = unsigned(__builtin_ctz(b));
            const std::int64_t v = lane_values[k];
            const std::uint64_t qe = i + k * S + 1;
            const bool earlier =
                qe < best_query_end || (qe == best_query_end && j < best_target_end);
            if (v > best || (v == best && earlier)) {
                best = v;
                best_query_end = qe;
                best_target_end = j;
            }
        }
    }

    // The main pass of column j over the segments: H from the diagonal, E and the F carried
    // inside each lane, the code of every real cell, the E of the next column with its
    // extension flags. Returns in F and Fflag the vertical gaps leaving the last segment.
    [[gnu::always_inline]] void column_pass(std::uint64_t j, T *column_codes, T f_top, T h_corner,
                                            Vec &F, Vec &Fflag) {
        const T *P = profile + s.target_row_offsets[j - 1];
        F = local ? zero : L::shift_up(minus_inf, L::broadcast(f_top));
        Fflag = zero;
        Vec diag = L::shift_up(L::load(h_load + (S - 1) * lanes), L::broadcast(h_corner));
        for (std::uint64_t i = 0; i < S; ++i) {
            const Mask realm = real_mask(i);
            const Vec Dg = plus(diag, L::load(P + i * lanes));
            const Vec E = L::load(e + i * lanes);
            Vec H = L::max(L::max(Dg, E), F);
            if constexpr (local)
                H = L::max(H, zero);
            L::store(h_store + i * lanes, H);
            const Mask from_f = L::gt(F, Dg);
            const Mask from_e = L::gt(E, L::max(Dg, F));
            Vec source =
                L::select(from_e, code_horizontal, L::select(from_f, code_vertical, code_diagonal));
            if constexpr (local)
                source = L::select(L::gt(H, zero), source, zero);
            const Vec e_ext = L::load(e_extends.data() + i * lanes);
            const Vec codes = L::bits_or(source, L::bits_or(L::bits_and(Fflag, bit_vertical),
                                                            L::bits_and(e_ext, bit_horizontal)));
            L::store(column_codes + i * lanes, L::select(realm, codes, zero));
            if constexpr (local)
                offer(i, j, H, realm);
            const Vec O = plus(H, vo);
            const Vec Xe = plus(E, vx);
            L::store(e_extends.data() + i * lanes, extends(Xe, O));
            L::store(e + i * lanes, L::max(Xe, O));
            const Vec Xf = plus(F, vx);
            Fflag = extends(Xf, O);
            F = L::max(Xf, O);
            diag = L::load(h_load + i * lanes);
        }
    }

    // One correction pass of column j from the entering vertical gaps C (flags G).
    // Returns whether it changed anything (a score, a code, a horizontal gap).
    [[gnu::always_inline]] bool correction(std::uint64_t j, T *column_codes, Vec &C, Vec &G) {
        Mask changed = L::gt(zero, zero);
        Vec code_changes = zero;
        for (std::uint64_t i = 0; i < S; ++i) {
            const Mask realm = real_mask(i);
            const Vec held = L::load(h_store + i * lanes);
            const Vec H = L::max(held, C);
            L::store(h_store + i * lanes, H);
            T *cell_codes = column_codes + i * lanes;
            const Vec codes = L::load(cell_codes);
            const Mask raised = L::gt(C, held);
            const Mask to_vertical = L::mask_or(
                raised, L::mask_and(L::eq(C, held),
                                    L::eq(L::bits_and(codes, source_bits), code_horizontal)));
            Vec updated = L::select(
                to_vertical, L::bits_or(L::bits_and_not(codes, source_bits), code_vertical), codes);
            updated =
                L::bits_or(L::bits_and_not(updated, bit_vertical), L::bits_and(G, bit_vertical));
            updated = L::select(realm, updated, codes);
            L::store(cell_codes, updated);
            if constexpr (local)
                offer(i, j, H, L::mask_and(raised, realm));
            const Vec O = plus(H, vo);
            const Vec E = L::load(e + i * lanes);
            const Mask opens = L::gt(O, E);
            L::store(e + i * lanes, L::max(E, O));
            L::store(e_extends.data() + i * lanes,
                     L::select(opens, zero, L::load(e_extends.data() + i * lanes)));
            const Vec Xf = plus(C, vx);
            G = extends(Xf, O);
            C = L::max(Xf, O);
            changed = L::mask_or(changed, L::mask_or(raised, opens));
            code_changes = L::bits_or(code_changes, L::sub(updated, codes));
        }
        return L::any(changed) || nonzero(code_changes);
    }

    // Carry regime: one serial pass over the lanes carries each lane's last vertical gap down
    // the lanes above it (extension never costs more than opening), then one correction.
    [[gnu::always_inline]] void carry_across_lanes(std::uint64_t j, T *column_codes, T f_top, Vec F,
                                                   Vec Fflag) {
        alignas(64) T f_end[lanes], g_end[lanes], carried[lanes], carried_flag[lanes];
        L::store(f_end, F);
        L::store(g_end, Fflag);
        const std::int64_t span = std::int64_t(x) * std::int64_t(S);
        bool any_positive = false;
        carried[0] = f_top;
        carried_flag[0] = 0;
        if constexpr (local) {
            std::int64_t carry = f_end[0];
            T carry_flag = g_end[0];
            for (std::size_t k = 1; k < lanes; ++k) {
                if (carry > 0) {
                    carried[k] = T(carry);
                    carried_flag[k] = carry_flag;
                    any_positive = true;
                    const std::int64_t next = carry + span;
                    if (f_end[k] <= next)
                        carry = next, carry_flag = T(-1);
                    else
                        carry = f_end[k], carry_flag = g_end[k];
                } else {
                    carried[k] = 0;
                    carried_flag[k] = 0;
                    carry = f_end[k];
                    carry_flag = g_end[k];
                }
            }
        } else {
            if constexpr (lanes > 1) {
                carried[1] = f_end[0];
                carried_flag[1] = g_end[0];
            }
            for (std::size_t k = 2; k < lanes; ++k) {
                if (carried[k - 1] == L::minimum) {
                    carried[k] = f_end[k - 1];
                    carried_flag[k] = g_end[k - 1];
                    continue;
                }
                const std::int64_t next = std::int64_t(carried[k - 1]) + span;
                if (std::int64_t(f_end[k - 1]) > next) {
                    carried[k] = f_end[k - 1];
                    carried_flag[k] = g_end[k - 1];
                } else {
                    carried[k] = T(next);
                    carried_flag[k] = T(-1);
                }
            }
            any_positive = true;
        }
        if (any_positive) {
            Vec C = L::load(carried), G = L::load(carried_flag);
            correction(j, column_codes, C, G);
        }
    }

    // Iterative regime: each sweep carries the vertical gaps one lane further. A sweep that
    // changes nothing and leaves the gaps it entered with would only repeat itself.
    [[gnu::always_inline]] void correction_sweeps(std::uint64_t j, T *column_codes, T f_top, Vec F,
                                                  Vec Fflag) {
        const Vec lane0_f = L::broadcast(f_top);
        const bool may_stop = local && o <= 0 && x <= 0;
        for (std::size_t sweep = 0; sweep < lanes; ++sweep) {
            Vec C = L::shift_up(F, lane0_f), G = L::shift_up(Fflag, zero);
            const bool changed = correction(j, column_codes, C, G);
            const bool repeats = !changed && !nonzero(L::sub(C, F)) && !nonzero(L::sub(G, Fflag));
            F = C;
            Fflag = G;
            if (repeats || (may_stop && !L::any_gt(F, zero)))
                break;
        }
    }

    // Column j (1 .. n) into its row of direction bytes; the work rows swap afterwards.
    [[gnu::always_inline]] void compute_column(std::uint64_t j, std::uint8_t *column) {
        const std::uint64_t c = j - 1;
        T *column_codes = sizeof(T) == 1 ? reinterpret_cast<T *>(column) : wide_codes.data();
        // What enters segment 0: the vertical gap of position 0, the diagonal of lane 0.
        T f_top = 0, h_corner = 0;
        if constexpr (!local) {
            f_top = T(std::int64_t(o) + std::int64_t(o) + std::int64_t(c) * x);
            h_corner = c == 0 ? T(0) : T(std::int64_t(o) + std::int64_t(c - 1) * x);
        }
        Vec F, Fflag;
        column_pass(j, column_codes, f_top, h_corner, F, Fflag);
        if (carry_regime)
            carry_across_lanes(j, column_codes, f_top, F, Fflag);
        else
            correction_sweeps(j, column_codes, f_top, F, Fflag);
        if constexpr (sizeof(T) > 1)
            for (std::uint64_t k = 0; k < row; ++k)
                column[k] = std::uint8_t(column_codes[k]);
        std::swap(h_load, h_store);
    }
};

} // namespace striped_affine_detail

template <class Ops, class T, bool local>
void affine_striped_traceback(StripedAffineState<std::make_unsigned_t<T>> &s,
                              const std::uint8_t *query, std::uint64_t m,
                              const std::uint8_t *target, std::uint64_t n, AlignmentPath &out) {
    using Columns = striped_affine_detail::AffineColumns<Ops, T, local>;
    if (m == 0 || n == 0) {
        set_empty_side_path(m, n, static_cast<T>(s.gap_open), static_cast<T>(s.gap_extend), local,
                            out);
        return;
    }
    const std::uint64_t S = s.segments, row = S * Columns::lanes;
    AlignedVector<std::uint8_t> directions(
        checked_buffer_size(checked_buffer_size(n + 1, S), Columns::lanes));
    Columns columns(s, m);
    for (std::uint64_t j = 1; j <= n; ++j)
        columns.compute_column(j, directions.data() + j * row);
    std::int64_t score = columns.best;
    std::uint64_t query_end = columns.best_query_end, target_end = columns.best_target_end;
    if constexpr (!local) {
        const std::uint64_t p = m - 1;
        score = columns.h_load[(p % S) * Columns::lanes + p / S];
        query_end = m;
        target_end = n;
    }
    walk_striped_directions(query, m, target, n, directions.data(), score, query_end, target_end,
                            local, S, Columns::lanes, out);
}

// The engine of the pair's width on the local affine state; false for any other width.
template <class Ops, bool local>
bool affine_striped_traceback_by_width(const FarrarPair &pair, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap_open,
                                       std::int64_t gap_extend, AlignmentPath &out) {
    return try_with_cell_type(pair.width, [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        // The direction matrix's size is refused, as its construction would refuse it,
        // before anything is built.
        const std::uint64_t bytes =
            checked_buffer_size(checked_buffer_size(pair.target_channels.size() + 1,
                                                    segments_for<U>(pair.query_channels.size())),
                                lanes_of<U>);
        if (bytes > AlignedVector<std::uint8_t>().max_size())
            throw std::length_error("cannot create std::vector larger than max_size()");
        StripedAffineState<U> s =
            build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
        affine_striped_traceback<Ops, T, local>(
            s, pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), out);
    });
}

} // namespace tarnwick::TARNWICK_ISA
