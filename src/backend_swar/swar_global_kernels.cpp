// Global (Needleman-Wunsch) SWAR striped kernels with affine gaps: borders computed on every
// run, one column sweep per target position, lazy-F correction by carry or by repeated passes.
#include <utility>

#include "backend_swar/swar_kernels.h"

namespace tarnwick::backend_swar {

namespace {

// H(p + 1, 0) = o + p x and E(p + 1, 1) = H(p + 1, 0) + o at real positions, minus infinity at
// filler positions.
template <class T> void swar_nw_affine_boundary_init(SwarAffineState<T> &state) {
    constexpr std::size_t lanes = SwarLanes<T>::lanes;
    const std::size_t s = state.segments;
    const std::size_t n = state.query_length;
    const std::int64_t o = state.gap_open;
    const std::int64_t x = state.gap_extend;
    state.h_load.resize(s * lanes);
    state.e.resize(s * lanes);
    for (std::size_t i = 0; i < s; ++i)
        for (std::size_t k = 0; k < lanes; ++k) {
            const std::size_t p = i + k * s;
            T h = SwarLanes<T>::lane_minimum;
            T e = SwarLanes<T>::lane_minimum;
            if (p < n) {
                h = static_cast<T>(o + static_cast<std::int64_t>(p) * x);
                e = static_cast<T>(o + h);
            }
            state.h_load[i * lanes + k] = h;
            state.e[i * lanes + k] = e;
        }
}

// Padded runs absorb minus infinity in every addition; exact-fit runs only in F + x, the one
// sum whose operand can hold it there.
template <class T, bool Padded> inline SwarWord nw_add(SwarWord a, SwarWord b) {
    if constexpr (Padded)
        return swar_add_absorbing<T>(a, b);
    else
        return swar_add<T>(a, b);
}

// One side empty: a single gap over the other side; both empty: 0.
template <class T> std::int64_t nw_empty_side_score(const SwarAffineState<T> &state) {
    const std::uint64_t length = state.query_length + state.target_length;
    if (length == 0)
        return 0;
    return static_cast<T>(state.gap_open +
                          static_cast<std::int64_t>(length - 1) * state.gap_extend);
}

// Both sides non-empty.
template <class T, bool Padded> std::int64_t nw_affine_run(SwarAffineState<T> &state) {
    using L = SwarLanes<T>;
    const std::size_t n = state.query_length;
    const std::size_t m = state.target_length;
    const std::size_t s = state.segments;
    const std::int64_t o = state.gap_open;
    const std::int64_t x = state.gap_extend;
    swar_nw_affine_boundary_init(state);
    const SwarWord open = swar_broadcast<T>(o);
    const SwarWord extend = swar_broadcast<T>(x);
    const SwarWord reopen_or_extend = swar_broadcast<T>(o > x ? o : x);
    const SwarWord minus_infinity = L::high;
    const bool carry_regime = o <= x && x <= 0;
    const std::int64_t lane_extend = static_cast<T>(static_cast<std::int64_t>(s) * x);
    T *h_prev = state.h_load.data();
    T *h_cur = state.h_store.data();
    T *e = state.e.data();
    SwarWord f = 0;
    // One correction pass over the segments; false once F <= H and the next F is H + o in
    // every lane, so that the rest of the column equals what the sweep computed.
    const auto correct = [&]() {
        for (std::size_t i = 0; i < s; ++i) {
            const SwarWord h = swar_load(h_cur, i);
            const SwarWord keep = swar_greater_equal_top<T>(h, f);
            SwarWord corrected = h;
            if (keep != L::high) {
                corrected = swar_select_top<T>(keep, h, f);
                swar_store(h_cur, i, corrected);
                swar_store(e, i, swar_max<T>(swar_load(e, i), nw_add<T, Padded>(corrected, open)));
            }
            const SwarWord h_open = nw_add<T, Padded>(corrected, open);
            const SwarWord f_on = swar_add_absorbing<T>(f, extend);
            const SwarWord reopen = swar_greater_equal_top<T>(h_open, f_on);
            f = swar_select_top<T>(reopen, h_open, f_on);
            if ((keep & reopen) == L::high)
                return false;
        }
        return true;
    };
    for (std::size_t j = 0; j < m; ++j) {
        const T *profile = state.profile.data() + state.target_row_offsets[j];
        const std::int64_t top = j == 0 ? 0 : o + static_cast<std::int64_t>(j - 1) * x;
        SwarWord diag = swar_shift_lanes<T>(swar_load(h_prev, s - 1), top);
        // F(1, j + 1) = H(0, j + 1) + o enters lane 0; the other lanes wait for the correction.
        f = swar_set_lane<T>(minus_infinity, 0, 2 * o + static_cast<std::int64_t>(j) * x);
        // With V = max(D + P, E) and H = max(V, F), the next F = max(H + o, F + x) is
        // max(V + o, F + max(o, x)): the chain from F to F is one addition and one maximum.
        for (std::size_t i = 0; i < s; ++i) {
            const SwarWord e_in = swar_load(e, i);
            const SwarWord v = swar_max<T>(nw_add<T, Padded>(diag, swar_load(profile, i)), e_in);
            const SwarWord h = swar_max<T>(v, f);
            swar_store(h_cur, i, h);
            swar_store(e, i,
                       swar_max<T>(nw_add<T, Padded>(h, open), nw_add<T, Padded>(e_in, extend)));
            f = swar_max<T>(nw_add<T, Padded>(v, open), swar_add_absorbing<T>(f, reopen_or_extend));
            diag = swar_load(h_prev, i);
        }
        if (carry_regime) {
            // Lane k starts with the F leaving lane k - 1, or lane k - 1's own start carried
            // over its s positions (extension is no worse than reopening here).
            std::int64_t carry = swar_lane<T>(f, 0);
            SwarWord start = swar_set_lane<T>(minus_infinity, 1, carry);
            for (unsigned k = 2; k < L::lanes; ++k) {
                const std::int64_t out = swar_lane<T>(f, k - 1);
                if (carry != L::lane_minimum) {
                    const std::int64_t extended = static_cast<T>(carry + lane_extend);
                    carry = extended > out ? extended : out;
                } else {
                    carry = out;
                }
                start = swar_set_lane<T>(start, k, carry);
            }
            f = start;
            correct();
        } else {
            for (unsigned pass = 0; pass < L::lanes; ++pass) {
                f = swar_shift_lanes<T>(f, L::lane_minimum);
                if (!correct())
                    break;
            }
        }
        std::swap(h_prev, h_cur);
    }
    const std::size_t last = n - 1;
    return swar_lane<T>(swar_load(h_prev, last % s), static_cast<unsigned>(last / s));
}

} // namespace

template <class T> std::int64_t swar_nw_affine_striped_kernel_square(SwarAffineState<T> &state) {
    return nw_affine_run<T, false>(state);
}

template <class T> std::int64_t swar_nw_affine_striped_kernel_exact(SwarAffineState<T> &state) {
    if (state.query_length == 0 || state.target_length == 0)
        return nw_empty_side_score(state);
    return nw_affine_run<T, false>(state);
}

template <class T> std::int64_t swar_nw_affine_striped_kernel_padded(SwarAffineState<T> &state) {
    if (state.query_length == 0 || state.target_length == 0)
        return nw_empty_side_score(state);
    return nw_affine_run<T, true>(state);
}

#define TARNWICK_SWAR_GLOBAL_KERNELS(T)                                                            \
    template std::int64_t swar_nw_affine_striped_kernel_square<T>(SwarAffineState<T> &);           \
    template std::int64_t swar_nw_affine_striped_kernel_exact<T>(SwarAffineState<T> &);            \
    template std::int64_t swar_nw_affine_striped_kernel_padded<T>(SwarAffineState<T> &);
TARNWICK_SWAR_GLOBAL_KERNELS(std::int8_t)
TARNWICK_SWAR_GLOBAL_KERNELS(std::int16_t)
TARNWICK_SWAR_GLOBAL_KERNELS(std::int32_t)

} // namespace tarnwick::backend_swar
