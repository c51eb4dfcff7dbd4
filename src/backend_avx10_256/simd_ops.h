// Lane operations of the striped alignment kernels for AVX-512VL/BW on 256-bit vectors: the AVX2
// vocabulary, with conditions in mask registers, native 64-bit max and min, and whole-register
// lane rotation for 32- and 64-bit lanes. No operation touches a 512-bit register.
#pragma once

#include "backend_avx2/simd_ops.h"

namespace tarnwick::backend_avx10_256 {

struct SimdOps : backend_avx2::SimdOps {
    using Base = backend_avx2::SimdOps;
    // One bit per lane (the low lanes() bits are used).
    using Mask = __mmask32;

    template <class T> TARNWICK_SIMD_OP Mask gt(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_cmpgt_epi8_mask(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_cmpgt_epi16_mask(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_cmpgt_epi32_mask(a, b);
        else
            return _mm256_cmpgt_epi64_mask(a, b);
    }
    template <class T> TARNWICK_SIMD_OP Mask eq(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_cmpeq_epi8_mask(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_cmpeq_epi16_mask(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_cmpeq_epi32_mask(a, b);
        else
            return _mm256_cmpeq_epi64_mask(a, b);
    }
    template <class T> TARNWICK_SIMD_OP Vec select(Mask m, Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_mask_blend_epi8(m, b, a);
        else if constexpr (sizeof(T) == 2)
            return _mm256_mask_blend_epi16(static_cast<__mmask16>(m), b, a);
        else if constexpr (sizeof(T) == 4)
            return _mm256_mask_blend_epi32(static_cast<__mmask8>(m), b, a);
        else
            return _mm256_mask_blend_epi64(static_cast<__mmask8>(m), b, a);
    }
    TARNWICK_SIMD_OP bool any(Mask m) { return m != 0; }
    template <class T> TARNWICK_SIMD_OP bool any_gt(Vec a, Vec b) { return gt<T>(a, b) != 0; }
    TARNWICK_SIMD_OP Mask mask_and(Mask a, Mask b) { return a & b; }
    TARNWICK_SIMD_OP Mask mask_or(Mask a, Mask b) { return a | b; }
    // Mask registers hold one bit per lane already.
    template <class T> TARNWICK_SIMD_OP std::uint32_t lane_bits(Mask m) { return m; }

    template <class T> TARNWICK_SIMD_OP Vec max(Vec a, Vec b) {
        if constexpr (sizeof(T) == 8)
            return _mm256_max_epi64(a, b);
        else
            return Base::max<T>(a, b);
    }
    template <class T> TARNWICK_SIMD_OP Vec min(Vec a, Vec b) {
        if constexpr (sizeof(T) == 8)
            return _mm256_min_epi64(a, b);
        else
            return Base::min<T>(a, b);
    }

    // One lane rotation over the whole register for 32- and 64-bit lanes.
    template <class T> TARNWICK_SIMD_OP Vec shift_up(Vec v, Vec fill) {
        if constexpr (sizeof(T) == 8)
            return _mm256_alignr_epi64(v, fill, 3);
        else if constexpr (sizeof(T) == 4)
            return _mm256_alignr_epi32(v, fill, 7);
        else
            return Base::shift_up<T>(v, fill);
    }
    template <class T, int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v, Vec fill) {
        if constexpr (N * sizeof(T) >= 32)
            return fill;
        else if constexpr (sizeof(T) == 8)
            return _mm256_alignr_epi64(v, fill, 4 - N);
        else if constexpr (sizeof(T) == 4)
            return _mm256_alignr_epi32(v, fill, 8 - N);
        else
            return Base::shift_up_lanes<T, N>(v, fill);
    }
    template <class T, int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v) {
        return shift_up_lanes<T, N>(v, zero());
    }

    // Lane narrowing by one truncating move per width.
    template <class T> TARNWICK_SIMD_OP void store_lane_bytes(std::uint8_t *p, Vec v) {
        // The zero-masked forms with every lane selected: the plain ones start from an
        // undefined register, which this compiler's headers report as uninitialised.
        if constexpr (sizeof(T) == 2)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p),
                             _mm256_maskz_cvtepi16_epi8(__mmask16(0xFFFF), v));
        else if constexpr (sizeof(T) == 4)
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p),
                             _mm256_maskz_cvtepi32_epi8(__mmask8(0xFF), v));
        else if constexpr (sizeof(T) == 8)
            _mm_storeu_si32(p, _mm256_maskz_cvtepi64_epi8(__mmask8(0xF), v));
        else
            Base::store_lane_bytes<T>(p, v);
    }
};

} // namespace tarnwick::backend_avx10_256
