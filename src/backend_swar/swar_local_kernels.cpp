// Local (Smith-Waterman) SWAR striped kernels with linear and affine gaps: one column sweep
// per target position, then lazy-F correction of the F values that cross lane boundaries.
#include <algorithm>
#include <utility>

#include "backend_swar/swar_kernels.h"

namespace tarnwick::backend_swar {

namespace {

// Runs `step(i, best)` over the segments, with the best word of the segments whose top real
// lane lies one lane higher kept apart, so that filler lanes can be masked off at the end.
template <class T, class Step>
inline void for_each_segment(std::size_t segments, const SwarRealLanes<T> &real,
                             SwarWord &best_head, SwarWord &best_tail, Step &&step) {
    std::size_t i = 0;
    for (; i < real.split; ++i)
        step(i, best_head);
    for (; i < segments; ++i)
        step(i, best_tail);
}

// The same for a correction pass, whose `step` returns false once every later F of the column
// is dominated by values already counted; then the whole correction of the column is done.
template <class T, class Step>
inline bool correct_segments(std::size_t segments, const SwarRealLanes<T> &real,
                             SwarWord &best_head, SwarWord &best_tail, Step &&step) {
    std::size_t i = 0;
    for (; i < real.split; ++i)
        if (!step(i, best_head))
            return false;
    for (; i < segments; ++i)
        if (!step(i, best_tail))
            return false;
    return true;
}

// best = max(best, h) in the lanes where h >= 0, which holds in every real lane of a local
// kernel; other lanes are filler, masked off at the end.
template <class T> inline SwarWord best_of(SwarWord best, SwarWord h) {
    return swar_select_top<T>(swar_greater_equal_top_nonnegative<T>(best, h), best, h);
}

template <class T>
std::int64_t real_lanes_max(const SwarRealLanes<T> &real, SwarWord best_head, SwarWord best_tail) {
    return std::max(swar_horizontal_max<T>(best_head & real.head_mask),
                    swar_horizontal_max<T>(best_tail & real.tail_mask));
}

template <class T> void zero_rows(AlignedVector<T> &a, AlignedVector<T> &b, AlignedVector<T> &c) {
    std::fill(a.begin(), a.end(), T{0});
    std::fill(b.begin(), b.end(), T{0});
    std::fill(c.begin(), c.end(), T{0});
}

} // namespace

template <class T> std::int64_t swar_sw_linear_striped_kernel(SwarLinearState<T> &state) {
    if (state.cached)
        return state.cached_score;
    const std::size_t s = state.segments;
    const std::size_t columns = state.target_row_offsets.size();
    if (s == 0 || columns == 0)
        return 0;
    zero_rows(state.h_load, state.h_store, state.e);
    constexpr unsigned lanes = SwarLanes<T>::lanes;
    const SwarRealLanes<T> real(state.query_length, s);
    const SwarWord gap = swar_broadcast<T>(state.gap);
    const bool positive_gap = state.gap > 0;
    T *h_prev = state.h_load.data();
    T *h_cur = state.h_store.data();
    T *e = state.e.data();
    SwarWord best_head = 0, best_tail = 0;
    for (std::size_t j = 0; j < columns; ++j) {
        const T *profile = state.profile.data() + state.target_row_offsets[j];
        SwarWord diag = swar_shift_lanes<T>(swar_load(h_prev, s - 1), 0);
        SwarWord f = 0;
        // H >= E and H >= F, so both continue from H + gap alone.
        for_each_segment(s, real, best_head, best_tail, [&](std::size_t i, SwarWord &best) {
            const SwarWord v = swar_max_zero<T>(
                swar_max<T>(swar_add<T>(diag, swar_load(profile, i)), swar_load(e, i)));
            const SwarWord h = swar_max<T>(v, f);
            swar_store(h_cur, i, h);
            best = best_of<T>(best, h);
            f = swar_add<T>(h, gap);
            swar_store(e, i, f);
            diag = swar_load(h_prev, i);
        });
        // v = [0, F_0 .. F_(lanes-2)]: lane k takes the F leaving lane k - 1. Where F <= H in
        // every lane, F + gap <= H + gap, which the next segment already has: the column is done.
        f = swar_shift_lanes<T>(f, 0);
        for (unsigned pass = 1;; ++pass) {
            const bool open =
                correct_segments(s, real, best_head, best_tail, [&](std::size_t i, SwarWord &best) {
                    const SwarWord h = swar_load(h_cur, i);
                    const SwarWord keep = swar_greater_equal_top<T>(h, f);
                    if (keep == SwarLanes<T>::high)
                        return false;
                    const SwarWord corrected = swar_select_top<T>(keep, h, f);
                    swar_store(h_cur, i, corrected);
                    if (positive_gap)
                        best = best_of<T>(best, corrected);
                    f = swar_add<T>(f, gap);
                    return true;
                });
            if (!open || pass == lanes)
                break;
            f = swar_shift_lanes<T>(f, 0);
        }
        std::swap(h_prev, h_cur);
    }
    return real_lanes_max(real, best_head, best_tail);
}

template <class T>
std::int64_t swar_sw_affine_striped_kernel(SwarAffineState<T> &state,
                                           const std::uint64_t *row_offsets, std::size_t count) {
    const std::size_t s = state.segments;
    if (s == 0 || count == 0)
        return 0;
    zero_rows(state.h_load, state.h_store, state.e);
    using L = SwarLanes<T>;
    const SwarRealLanes<T> real(state.query_length, s);
    const T o = state.gap_open;
    const T x = state.gap_extend;
    const SwarWord open = swar_broadcast<T>(o);
    const SwarWord extend = swar_broadcast<T>(x);
    const SwarWord reopen_or_extend = swar_broadcast<T>(std::max(o, x));
    enum class Regime { Carry, BoundedRepeat, FullRepeat };
    const Regime regime = (o > 0 || x > 0) ? Regime::FullRepeat
                          : x >= o         ? Regime::Carry
                                           : Regime::BoundedRepeat;
    // A carry extends over a whole lane of s positions.
    const std::int64_t lane_extend = static_cast<T>(static_cast<std::int64_t>(s) * x);
    T *h_prev = state.h_load.data();
    T *h_cur = state.h_store.data();
    T *e = state.e.data();
    SwarWord best_head = 0, best_tail = 0;
    SwarWord f = 0;
    // One correction pass: F raises H where it is larger, the raised H reopens E and F.
    // One correction pass: F raises H where it is larger, the raised H reopens E; the next F is
    // max(H' + o, F + x) = max(H + o, F + max(o, x)). Once F <= H and that F is H + o in every
    // lane, the rest of the column equals what the sweep computed: the correction is done.
    const auto correct = [&](std::size_t i, SwarWord &best) {
        const SwarWord h = swar_load(h_cur, i);
        const SwarWord keep = swar_greater_equal_top<T>(h, f);
        if (keep != L::high) {
            const SwarWord corrected = swar_select_top<T>(keep, h, f);
            swar_store(h_cur, i, corrected);
            best = best_of<T>(best, corrected);
            swar_store(e, i, swar_max<T>(swar_load(e, i), swar_add<T>(corrected, open)));
        }
        const SwarWord h_open = swar_add<T>(h, open);
        const SwarWord f_on = swar_add<T>(f, reopen_or_extend);
        const SwarWord reopen = swar_greater_equal_top<T>(h_open, f_on);
        f = swar_select_top<T>(reopen, h_open, f_on);
        return (keep & reopen) != L::high;
    };
    for (std::size_t j = 0; j < count; ++j) {
        const T *profile = state.profile.data() + row_offsets[j];
        SwarWord diag = swar_shift_lanes<T>(swar_load(h_prev, s - 1), 0);
        f = 0;
        // With V = max(D + P, E, 0) and H = max(V, F), the next F = max(H + o, F + x) is
        // max(V + o, F + max(o, x)): the chain from F to F is one addition and one maximum.
        for_each_segment(s, real, best_head, best_tail, [&](std::size_t i, SwarWord &best) {
            const SwarWord e_in = swar_load(e, i);
            const SwarWord v =
                swar_max_zero<T>(swar_max<T>(swar_add<T>(diag, swar_load(profile, i)), e_in));
            const SwarWord h = swar_max<T>(v, f);
            swar_store(h_cur, i, h);
            swar_store(e, i, swar_max<T>(swar_add<T>(h, open), swar_add<T>(e_in, extend)));
            best = best_of<T>(best, h);
            f = swar_max<T>(swar_add<T>(v, open), swar_add<T>(f, reopen_or_extend));
            diag = swar_load(h_prev, i);
        });
        if (regime == Regime::Carry) {
            // c_k: the F entering lane k + 1, from lane k's own F or lane k - 1's carry
            // extended over lane k (extension is no worse than reopening here).
            std::int64_t carry = std::max<std::int64_t>(0, swar_lane<T>(f, 0));
            SwarWord start = swar_set_lane<T>(0, 1, carry);
            for (unsigned k = 1; k + 1 < L::lanes; ++k) {
                const std::int64_t extended = static_cast<T>(carry + lane_extend);
                carry = std::max({std::int64_t{0}, swar_lane<T>(f, k), extended});
                start = swar_set_lane<T>(start, k + 1, carry);
            }
            if (swar_any_positive<T>(start)) {
                f = start;
                correct_segments(s, real, best_head, best_tail, correct);
            }
        } else {
            for (unsigned pass = 0; pass < L::lanes; ++pass) {
                f = swar_shift_lanes<T>(f, 0);
                if (!correct_segments(s, real, best_head, best_tail, correct) ||
                    (regime == Regime::BoundedRepeat && !swar_any_positive<T>(f)))
                    break;
            }
        }
        std::swap(h_prev, h_cur);
    }
    return real_lanes_max(real, best_head, best_tail);
}

#define TARNWICK_SWAR_LOCAL_KERNELS(T)                                                             \
    template std::int64_t swar_sw_linear_striped_kernel<T>(SwarLinearState<T> &);                  \
    template std::int64_t swar_sw_affine_striped_kernel<T>(SwarAffineState<T> &,                   \
                                                           const std::uint64_t *, std::size_t);
TARNWICK_SWAR_LOCAL_KERNELS(std::int8_t)
TARNWICK_SWAR_LOCAL_KERNELS(std::int16_t)
TARNWICK_SWAR_LOCAL_KERNELS(std::int32_t)

} // namespace tarnwick::backend_swar
