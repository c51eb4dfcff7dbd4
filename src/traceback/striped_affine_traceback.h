// Striped affine traceback, local and global: Farrar's striped recurrence on the local affine
// state, one direction byte per striped cell of every target column (the source of H, whether
// the vertical gap extends, whether the horizontal gap extends), the vertical gaps that cross
// lanes repaired by correction passes that rewrite those bytes, and a walk back from the end
// cell. The bytes, the score and the end cell are those of the full matrix of the same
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

template <class Ops, class T, bool local>
void affine_striped_traceback(StripedAffineState<std::make_unsigned_t<T>> &s,
                              const std::uint8_t *query, std::uint64_t m,
                              const std::uint8_t *target, std::uint64_t n, AlignmentPath &out) {
    using L = LaneOps<Ops, T>;
    using U = std::make_unsigned_t<T>;
    using Vec = typename L::Vec;
    using Mask = typename L::Mask;
    constexpr std::size_t lanes = L::lanes;
    const T o = static_cast<T>(s.gap_open), x = static_cast<T>(s.gap_extend);
    if (m == 0 || n == 0) {
        set_empty_side_path(m, n, o, x, local, out);
        return;
    }
    const std::uint64_t S = s.segments, row = S * lanes;
    AlignedVector<std::uint8_t> directions(
        checked_buffer_size(checked_buffer_size(n + 1, S), lanes));
    // E-extension flags of the next column, -1 where the horizontal gap extends.
    AlignedVector<T> e_extends(row);
    T *h_load = reinterpret_cast<T *>(s.h_load.data());
    T *h_store = reinterpret_cast<T *>(s.h_store.data());
    T *e = reinterpret_cast<T *>(s.e.data());
    if constexpr (local) {
        for (std::uint64_t k = 0; k < row; ++k)
            h_load[k] = h_store[k] = e[k] = 0;
    } else {
        fill_affine_boundary<U>(U(o), U(x), m, S, reinterpret_cast<U *>(h_load),
                                reinterpret_cast<U *>(e));
        for (std::uint64_t k = 0; k < row; ++k)
            h_store[k] = L::minimum;
    }
    const T *profile = reinterpret_cast<const T *>(s.profile.data());
    const Vec zero = L::zero(), ones = L::broadcast(T(-1)), vo = L::broadcast(o),
              vx = L::broadcast(x), minus_inf = L::broadcast(L::minimum);
    const Vec code_diagonal = L::broadcast(T(1)), code_vertical = L::broadcast(T(2)),
              code_horizontal = L::broadcast(T(3)), source_bits = L::broadcast(T(3)),
              bit_vertical = L::broadcast(T(4)), bit_horizontal = L::broadcast(T(8));
    const RealLanes real = real_lanes(m, S, int(lanes));
    const Mask real_before = L::gt(zero, low_lanes_mask<L>(real.lanes_before));
    const Mask real_after = L::gt(zero, low_lanes_mask<L>(real.lanes_after));
    auto real_mask = [&](std::uint64_t i) { return i < real.split ? real_before : real_after; };
    // Sums that keep minus infinity in the global engine; plain lane additions locally.
    auto plus = [&](Vec a, Vec b) {
        if constexpr (local)
            return L::add(a, b);
        else
            return L::add_absorbing(a, b);
    };
    auto nonzero = [&](Vec v) { return L::any(L::mask_or(L::gt(v, zero), L::gt(zero, v))); };
    // -1 in the lanes where extending scores at least as much as opening.
    auto extends = [&](Vec extended, Vec opened) {
        return L::select(L::gt(opened, extended), zero, ones);
    };

    // The codes of the column being computed, one per lane of T: the byte row itself for
    // 8-bit lanes, else a row of T narrowed into the byte row once the column is done.
    AlignedVector<T> wide_codes(sizeof(T) == 1 ? 0 : row);
    alignas(64) T lane_values[lanes];

    // The local end cell: highest score, then smallest query end, then smallest target end.
    std::int64_t best = 0;
    std::uint64_t best_query_end = 0, best_target_end = 0;
    auto offer = [&](std::uint64_t i, std::uint64_t j, Vec h, Mask candidates) {
        const T threshold = T(best > 0 ? best - 1 : 0);
        const std::uint32_t bits =
            L::lane_bits(L::mask_and(candidates, L::gt(h, L::broadcast(threshold))));
        if (!bits)
            return;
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
    };

    // One correction pass of column j from the entering vertical gaps C (flags G).
    // Returns whether it changed anything (a score, a code, a horizontal gap).
    auto correction = [&](std::uint64_t j, T *column_codes, Vec &C, Vec &G) {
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
            Vec updated = L::select(to_vertical,
                                    L::bits_or(L::bits_and_not(codes, source_bits), code_vertical),
                                    codes);
            updated = L::bits_or(L::bits_and_not(updated, bit_vertical),
                                 L::bits_and(G, bit_vertical));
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
    };

    const bool carry_regime = o <= x && x <= 0;
    for (std::uint64_t j = 1; j <= n; ++j) {
        const std::uint64_t c = j - 1;
        const T *P = profile + s.target_row_offsets[c];
        std::uint8_t *column = directions.data() + j * row;
        T *column_codes = sizeof(T) == 1 ? reinterpret_cast<T *>(column) : wide_codes.data();
        // What enters segment 0: the vertical gap of position 0, the diagonal of lane 0.
        T f_top = 0, h_corner = 0;
        if constexpr (!local) {
            f_top = T(std::int64_t(o) + std::int64_t(o) + std::int64_t(c) * x);
            h_corner = c == 0 ? T(0) : T(std::int64_t(o) + std::int64_t(c - 1) * x);
        }
        const Vec lane0_f = L::broadcast(f_top);
        Vec F = local ? zero : L::shift_up(minus_inf, lane0_f);
        Vec Fflag = zero;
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
            Vec source = L::select(from_e, code_horizontal,
                                   L::select(from_f, code_vertical, code_diagonal));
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
        if (carry_regime) {
            // One serial pass over the lanes carries each lane's last vertical gap down the
            // lanes above it (extension never costs more than opening), then one correction.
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
        } else {
            // Each sweep carries the vertical gaps one lane further. A sweep that changes
            // nothing and leaves the gaps it entered with would only repeat itself.
            const bool may_stop = local && o <= 0 && x <= 0;
            for (std::size_t sweep = 0; sweep < lanes; ++sweep) {
                Vec C = L::shift_up(F, lane0_f), G = L::shift_up(Fflag, zero);
                const bool changed = correction(j, column_codes, C, G);
                const bool repeats =
                    !changed && !nonzero(L::sub(C, F)) && !nonzero(L::sub(G, Fflag));
                F = C;
                Fflag = G;
                if (repeats || (may_stop && !L::any_gt(F, zero)))
                    break;
            }
        }
        if constexpr (sizeof(T) > 1)
            for (std::uint64_t k = 0; k < row; ++k)
                column[k] = std::uint8_t(column_codes[k]);
        std::swap(h_load, h_store);
    }
    std::int64_t score = best;
    std::uint64_t query_end = best_query_end, target_end = best_target_end;
    if constexpr (!local) {
        const std::uint64_t p = m - 1;
        score = h_load[(p % S) * lanes + p / S];
        query_end = m;
        target_end = n;
    }
    walk_striped_directions(query, m, target, n, directions.data(), score, query_end,
                            target_end, local, S, lanes, out);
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
        const std::uint64_t bytes = checked_buffer_size(
            checked_buffer_size(pair.target_channels.size() + 1,
                                segments_for<U>(pair.query_channels.size())),
            lanes_of<U>);
        if (bytes > AlignedVector<std::uint8_t>().max_size())
            throw std::length_error("cannot create std::vector larger than max_size()");
        StripedAffineState<U> s =
            build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
        affine_striped_traceback<Ops, T, local>(s, pair.query_channels.data(),
                                                pair.query_channels.size(),
                                                pair.target_channels.data(),
                                                pair.target_channels.size(), out);
    });
}

} // namespace tarnwick::TARNWICK_ISA
