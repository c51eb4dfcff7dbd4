// The SWAR striped score kernels: local linear, local affine and global affine (square, exact
// and padded forms), each once per lane type of 8, 16 and 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "backend_swar/swar_states.h"

namespace tarnwick::backend_swar {

// Best local score with linear gaps; E and F start at 0, so with a positive gap no gap is
// scored from outside the matrix. Overwrites the work rows; any number of runs give one score.
template <class T> std::int64_t swar_sw_linear_striped_kernel(SwarLinearState<T> &state);

// Best local score with affine gaps over the target columns whose profile rows start at
// `row_offsets[0 .. count)` (callers pass the state's own); E and F start at 0.
template <class T>
std::int64_t swar_sw_affine_striped_kernel(SwarAffineState<T> &state,
                                           const std::uint64_t *row_offsets, std::size_t count);

// Global affine score H(n, m). The square form takes n = m = segments x lanes >= 1, the exact
// form n = segments x lanes >= 1 with m >= 1; the padded form takes every state, empty sides
// included.
template <class T> std::int64_t swar_nw_affine_striped_kernel_square(SwarAffineState<T> &state);
template <class T> std::int64_t swar_nw_affine_striped_kernel_exact(SwarAffineState<T> &state);
template <class T> std::int64_t swar_nw_affine_striped_kernel_padded(SwarAffineState<T> &state);

// The global form that fits the state.
template <class T> std::int64_t swar_nw_affine_state_score(SwarAffineState<T> &state) {
    const std::uint64_t n = state.query_length;
    if (n != 0 && n == state.segments * SwarLanes<T>::lanes)
        return n == state.target_length ? swar_nw_affine_striped_kernel_square(state)
                                        : swar_nw_affine_striped_kernel_exact(state);
    return swar_nw_affine_striped_kernel_padded(state);
}

#define TARNWICK_SWAR_KERNELS(T)                                                                   \
    extern template std::int64_t swar_sw_linear_striped_kernel<T>(SwarLinearState<T> &);           \
    extern template std::int64_t swar_sw_affine_striped_kernel<T>(                                 \
        SwarAffineState<T> &, const std::uint64_t *, std::size_t);                                 \
    extern template std::int64_t swar_nw_affine_striped_kernel_square<T>(SwarAffineState<T> &);    \
    extern template std::int64_t swar_nw_affine_striped_kernel_exact<T>(SwarAffineState<T> &);     \
    extern template std::int64_t swar_nw_affine_striped_kernel_padded<T>(SwarAffineState<T> &);
TARNWICK_SWAR_KERNELS(std::int8_t)
TARNWICK_SWAR_KERNELS(std::int16_t)
TARNWICK_SWAR_KERNELS(std::int32_t)
#undef TARNWICK_SWAR_KERNELS

} // namespace tarnwick::backend_swar
