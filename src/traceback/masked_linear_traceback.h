// Score-first masked local traceback for linear gaps of 0 or less: the striped local score s
// first, then the same striped recurrence again keeping two bits per cell (kept: a positive
// score not taken from the vertical gap; gap: taken from a gap), the end cell among the cells
// of score s, and the walk over the bits. No score matrix, no direction byte per cell.
// Requires TARNWICK_ISA.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "frame/cell_width.h"
#include "profile/aligned_vector.h"
#include "profile/lane_ops.h"
#include "profile/striped_linear_state.h"
#include "score/striped_linear_local.h"
#include "traceback/traceback_engine_entries.h"
#include "traceback/traceback_engines.h"

namespace tarnwick::TARNWICK_ISA {

namespace masked_traceback_detail {

// The end cell: the first cell of score s by query end, then target end.
struct EndCell {
    bool found = false;
    std::uint64_t query_end = 0;
    std::uint64_t target_end = 0;

    void offer(std::uint64_t qe, std::uint64_t te) {
        if (!found || qe < query_end || (qe == query_end && te < target_end)) {
            found = true;
            query_end = qe;
            target_end = te;
        }
    }
};

template <class F> void for_each_lane(std::uint32_t bits, F &&f) {
    while (bits) {
        f(static_cast<std::uint64_t>(std::countr_zero(bits)));
        bits &= bits - 1;
    }
}

} // namespace masked_traceback_detail

// The second pass on a built state whose best score is s > 0; fills `out` when an end cell is
// found (always, for the s of the first pass).
template <class Ops, class T>
void sw_masked_second_pass(StripedLinearState<std::make_unsigned_t<T>> &s,
                           const std::uint8_t *query, const std::uint8_t *target,
                           std::int64_t score, ScoredCigar &out) {
    namespace detail = masked_traceback_detail;
    using L = LaneOps<Ops, T>;
    using Vec = typename L::Vec;
    constexpr std::size_t lanes = L::lanes;
    const std::uint64_t S = s.segments, m = s.query_length, n = s.target_length;
    if (m == 0 || n == 0 || S == 0)
        return;
    const std::size_t words = checked_buffer_size(n, S);
    AlignedVector<std::uint64_t> keep(words), gap_bits(words);
    AlignedVector<std::uint32_t> valid(S);
    for (std::uint64_t i = 0; i < S; ++i)
        for (std::uint64_t k = 0; k < lanes; ++k)
            if (i + k * S < m)
                valid[i] |= std::uint32_t(1) << k;

    T *h_load = reinterpret_cast<T *>(s.h_load.data());
    T *h_store = reinterpret_cast<T *>(s.h_store.data());
    T *e = reinterpret_cast<T *>(s.e.data());
    for (std::size_t c = 0; c < S * lanes; ++c)
        h_load[c] = h_store[c] = e[c] = 0;
    const T *profile = reinterpret_cast<const T *>(s.profile.data());
    const Vec zero = L::zero(), vgap = L::broadcast(static_cast<T>(s.gap));
    const Vec vscore = L::broadcast(static_cast<T>(score));
    detail::EndCell end;

    for (std::uint64_t j = 0; j < n; ++j) {
        const T *P = profile + s.target_row_offsets[j];
        std::uint64_t *keep_j = keep.data() + j * S, *gap_j = gap_bits.data() + j * S;
        auto offer = [&](std::uint64_t i, std::uint32_t bits) {
            detail::for_each_lane(bits, [&](std::uint64_t k) { end.offer(i + k * S + 1, j + 1); });
        };
        // Column sweep: the recurrence inside each lane's run of segments.
        Vec vH = L::shift_up(L::load(h_load + (S - 1) * lanes));
        Vec F = zero;
        for (std::uint64_t i = 0; i < S; ++i) {
            const Vec D = L::add(vH, L::load(P + i * lanes));
            const Vec E = L::load(e + i * lanes);
            const Vec M1 = L::max(D, F);
            const Vec H = L::max(L::max(M1, E), zero);
            L::store(h_store + i * lanes, H);
            const std::uint32_t from_e = L::lane_bits(L::gt(E, M1));
            const std::uint32_t positive = L::lane_bits(L::gt(H, zero)) & valid[i];
            const std::uint32_t from_f = L::lane_bits(L::gt(F, D)) & positive & ~from_e;
            keep_j[i] = positive & ~from_f;
            gap_j[i] = (from_e & positive) | from_f;
            offer(i, L::lane_bits(L::eq(H, vscore)) & positive);
            const Vec Hg = L::add(H, vgap);
            L::store(e + i * lanes, L::max(Hg, L::add(E, vgap)));
            F = L::max(L::add(F, vgap), Hg);
            vH = L::load(h_load + i * lanes);
        }
        // Lazy sweeps: the vertical gap leaving each lane enters the next one. Once F raises
        // no lane of a segment, every later segment sees the F of the column sweep, whose
        // choices stand, and the next sweep would repeat this one.
        for (std::size_t sweep = 0; sweep < lanes; ++sweep) {
            F = L::shift_up(F);
            std::uint64_t i = 0;
            for (; i < S; ++i) {
                const Vec C = L::load(h_store + i * lanes);
                const auto raised_lanes = L::gt(F, C);
                const std::uint32_t raised = L::lane_bits(raised_lanes) & valid[i];
                const std::uint32_t tied =
                    L::lane_bits(L::mask_and(L::eq(F, C), L::gt(F, zero))) & valid[i];
                const Vec H = L::max(C, F);
                L::store(h_store + i * lanes, H);
                if (raised) {
                    gap_j[i] |= raised;
                    keep_j[i] &= ~std::uint64_t(raised);
                    offer(i, raised & L::lane_bits(L::eq(H, vscore)));
                }
                if (tied) {
                    // a horizontal gap that ties the vertical one becomes 'D'
                    const std::uint64_t t = tied & (~keep_j[i] | gap_j[i]);
                    gap_j[i] |= t;
                    keep_j[i] &= ~t;
                }
                F = L::add(H, vgap);
                if (!L::any(raised_lanes)) {
                    ++i;
                    break;
                }
            }
            if (i < S || !L::any_gt(F, zero))
                break;
        }
        std::swap(h_load, h_store);
    }
    if (end.found)
        walk_trace_masks(query, target, keep.data(), gap_bits.data(), S, lanes, score,
                         end.query_end, end.target_end, out);
}

// The whole engine on one pair: the state (alphabet profile, no closed form), the striped
// score, then the second pass; a best score of 0 or less leaves `out` empty.
template <class Ops, class T>
void sw_score_first_masked_cigar(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                                 std::int64_t gap, ScoredCigar &out) {
    using U = std::make_unsigned_t<T>;
    // The masks' size is refused, as their construction would refuse it, before anything is
    // built.
    const std::uint64_t words = checked_buffer_size(pair.target_channels.size(),
                                                    segments_for<U>(pair.query_channels.size()));
    if (words > AlignedVector<std::uint64_t>().max_size())
        throw std::length_error("cannot create std::vector larger than max_size()");
    StripedLinearState<U> s =
        build_linear_state<U, false>(pair, match, mismatch, gap, layout_alphabet, 64, 0, false, {});
    const std::int64_t score = sw_linear_striped_kernel<Ops, T, true>(s);
    if (score > 0)
        sw_masked_second_pass<Ops, T>(s, pair.query_channels.data(), pair.target_channels.data(),
                                      score, out);
}

template <class Ops>
bool sw_score_first_masked_cigar_by_width(const FarrarPair &pair, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap,
                                          ScoredCigar &out) {
    return try_with_cell_type(pair.width, [&]<class T>() {
        sw_score_first_masked_cigar<Ops, T>(pair, match, mismatch, gap, out);
    });
}

} // namespace tarnwick::TARNWICK_ISA
