// Global (Needleman-Wunsch) linear-gap score on a striped state. Borders carry gap costs,
// cells are not clamped, lanes past the query end start at minus infinity, and the result is
// the cell of the last query position in the last column. Vertical gaps that cross lanes are
// repaired by a logarithmic scan over the lanes and one sweep (gap of 0 or less), or by
// iterated sweeps (positive gap). Requires TARNWICK_ISA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "frame/channel_codes.h"
#include "profile/lane_ops.h"
#include "profile/striped_linear_state.h"
#include "score/lane_scan.h"
#include "score/score_shortcuts.h"
#include "score/striped_linear_local.h"

namespace tarnwick::TARNWICK_ISA {

// The score of a state's query against the target its offsets describe: the stored
// closed-form score when it applies, the gap cost of the other side for an empty side, else
// the striped columns.
template <class Ops, class T>
std::int64_t nw_linear_striped_kernel(StripedLinearState<std::make_unsigned_t<T>> &s,
                                      const std::uint64_t *offsets, std::size_t count) {
    using L = LaneOps<Ops, T>;
    using U = std::make_unsigned_t<T>;
    using Vec = typename L::Vec;
    constexpr std::size_t lanes = L::lanes;
    if (s.cached)
        return s.cached_score;
    const std::int64_t gap = static_cast<T>(s.gap);
    const std::size_t m = s.query_length;
    if (m == 0 || s.target_length == 0)
        return gap * static_cast<std::int64_t>(m + s.target_length);
    const std::size_t S = s.segments;
    U *hp = s.h_load.data(), *hc = s.h_store.data();
    const U *profile = s.profile.data();
    const Vec minus_infinity = L::broadcast(L::minimum), vgap = L::broadcast(T(gap));
    // First column: H(p, -1) = (p + 1) x gap for real positions p = i + k x S.
    {
        alignas(32) U column[lanes];
        for (std::size_t i = 0; i < S; ++i) {
            for (std::size_t k = 0; k < lanes; ++k) {
                const std::size_t p = i + k * S;
                column[k] = p < m ? static_cast<U>(static_cast<std::int64_t>(p + 1) * gap)
                                  : static_cast<U>(L::minimum);
            }
            L::store(hp + i * lanes, L::load(column));
            L::store(hc + i * lanes, minus_infinity);
        }
    }
    Vec penalty[8];
    scan_penalties<L>(penalty, gap, S);
    // With a gap of 0 or less the sweep after the scan stores nothing in the first two
    // segments: the next column takes the raise as it reads them (max with `owed` and owed plus
    // gap), so the common sweep that ends there costs no branch.
    const bool defer = gap <= 0 && S >= 3;
    Vec owed = minus_infinity;
    auto owed_at = [&](std::size_t i) {
        return i == 0 ? owed : L::add_absorbing_nonpositive(owed, vgap);
    };
    for (std::size_t j = 0; j < count; ++j) {
        const U *row = profile + offsets[j];
        // Lane 0 of diag is H(-1, j - 1), lane 0 of F is H(-1, j) + gap.
        Vec diag = L::shift_up(L::load(hp + (S - 1) * lanes),
                               L::broadcast(static_cast<T>(gap * static_cast<std::int64_t>(j))));
        Vec F = L::shift_up(minus_infinity,
                            L::broadcast(static_cast<T>(gap * static_cast<std::int64_t>(j + 2))));
        auto step = [&](std::size_t i, Vec up) {
            Vec H = L::max(L::add(diag, L::load(row + i * lanes)), L::add(up, vgap));
            H = L::max(H, F);
            L::store(hc + i * lanes, H);
            F = L::add(H, vgap);
            diag = up;
        };
        std::size_t i = 0;
        if (defer) {
            step(0, L::max(L::load(hp), owed_at(0)));
            step(1, L::max(L::load(hp + lanes), owed_at(1)));
            i = 2;
        }
#pragma GCC unroll 4
        for (; i < S; ++i)
            step(i, L::load(hp + i * lanes));
        if (gap <= 0) {
            // After the scan one sweep completes the column; it ends at the first segment it
            // raises nowhere, as every later position already holds its predecessor plus gap.
            Vec X = scan_lanes<L>(L::shift_up(F, minus_infinity), penalty, minus_infinity);
            i = 0;
            if (defer) {
                owed = X;
                X = L::add_absorbing_nonpositive(owed_at(1), vgap);
                i = 2;
            }
            for (; i < S; ++i) {
                const Vec H = L::load(hc + i * lanes);
                if (!L::any_gt(X, H))
                    break;
                L::store(hc + i * lanes, L::max(H, X));
                X = L::add_absorbing_nonpositive(X, vgap);
            }
        } else {
            for (std::size_t sweep = 0; sweep < lanes; ++sweep) {
                F = L::shift_up(F, minus_infinity);
                bool raised = false;
                for (std::size_t k = 0; k < S; ++k) {
                    const Vec H = L::load(hc + k * lanes);
                    raised = raised || L::any_gt(F, H);
                    const Vec R = L::max(H, F);
                    L::store(hc + k * lanes, R);
                    F = L::add(R, vgap);
                }
                if (!raised)
                    break;
            }
        }
        std::swap(hp, hc);
    }
    if (defer)
        for (std::size_t k = 0; k < 2; ++k)
            L::store(hp + k * lanes, L::max(L::load(hp + k * lanes), owed_at(k)));
    // hp holds the column written last (the first column when there is none).
    const std::size_t last = m - 1;
    const U cell = hp[(last % S) * lanes + last / S];
    return static_cast<T>(cell);
}

template <class Ops, class T>
std::int64_t nw_linear_striped_kernel(StripedLinearState<std::make_unsigned_t<T>> &s) {
    return nw_linear_striped_kernel<Ops, T>(s, s.target_row_offsets.data(),
                                            s.target_row_offsets.size());
}

// One global score per target, in target order, into out[0 .. targets), from the global
// shortcuts.
template <class Ops, class T>
void nw_linear_striped_batch(StripedLinearBatchState<std::make_unsigned_t<T>> &b,
                             std::int64_t *out) {
    striped_batch_scores(b, b.global_shortcuts, out,
                         [](auto &s, const std::uint64_t *offsets, std::size_t count) {
                             return nw_linear_striped_kernel<Ops, T>(s, offsets, count);
                         });
}

// Global score of one pair: its alphabet state (no horizontal-gap row) with the global
// shortcut, the kernel, then the state is freed.
template <class Ops>
std::int64_t LinearGlobalEntries<Ops>::farrar_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap) {
    return with_lane_type(pair.width, "unsupported global Farrar score width", [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        const ScoreShortcut shortcut = farrar_nw_score_shortcut(
            pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), match, mismatch, gap);
        StripedLinearState<U> s = build_linear_state<U, false>(
            pair, match, mismatch, gap, layout_alphabet, 64, 0, false, shortcut, false);
        return nw_linear_striped_kernel<Ops, T>(s);
    });
}

template <class Ops>
void LinearGlobalBatchEntries<Ops>::farrar_batch(const FarrarBatch &batch, std::int64_t match,
                                                 std::int64_t mismatch, std::int64_t gap,
                                                 std::int64_t *out) {
    with_farrar_batch_state(batch, match, mismatch, gap,
                            [&]<class T>(auto &b) { nw_linear_striped_batch<Ops, T>(b, out); });
}

} // namespace tarnwick::TARNWICK_ISA
