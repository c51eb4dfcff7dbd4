// Lane operations of the striped alignment kernels on one 256-bit AVX2 vector of 8-, 16-, 32-
// or 64-bit signed lanes. Every operation is a template over the lane type T; additions wrap
// and comparisons are signed. Included only by files compiled for AVX2 or wider.
#pragma once

#include <cstdint>
#include <immintrin.h>

#ifndef TARNWICK_SIMD_OP
#define TARNWICK_SIMD_OP [[gnu::always_inline]] static inline
#endif

namespace tarnwick::backend_avx2 {

struct SimdOps {
    using Vec = __m256i;
    // A per-lane condition: every bit of a lane set or clear.
    using Mask = __m256i;

    template <class T> static constexpr int lanes = 32 / static_cast<int>(sizeof(T));

    template <class T> TARNWICK_SIMD_OP Vec load(const T *p) {
        return _mm256_load_si256(reinterpret_cast<const __m256i *>(p));
    }
    template <class T> TARNWICK_SIMD_OP void store(T *p, Vec v) {
        _mm256_store_si256(reinterpret_cast<__m256i *>(p), v);
    }
    template <class T> TARNWICK_SIMD_OP Vec loadu(const T *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    template <class T> TARNWICK_SIMD_OP void storeu(T *p, Vec v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    }

    TARNWICK_SIMD_OP Vec zero() { return _mm256_setzero_si256(); }

    template <class T> TARNWICK_SIMD_OP Vec broadcast(T x) {
        if constexpr (sizeof(T) == 1)
            return _mm256_set1_epi8(static_cast<char>(x));
        else if constexpr (sizeof(T) == 2)
            return _mm256_set1_epi16(static_cast<short>(x));
        else if constexpr (sizeof(T) == 4)
            return _mm256_set1_epi32(static_cast<int>(x));
        else
            return _mm256_set1_epi64x(static_cast<long long>(x));
    }

    template <class T> TARNWICK_SIMD_OP Vec add(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_add_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_add_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_add_epi32(a, b);
        else
            return _mm256_add_epi64(a, b);
    }
    template <class T> TARNWICK_SIMD_OP Vec sub(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_sub_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_sub_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_sub_epi32(a, b);
        else
            return _mm256_sub_epi64(a, b);
    }

    // a - b of 8- or 16-bit lanes read as unsigned, held at 0 instead of wrapping.
    template <class T> TARNWICK_SIMD_OP Vec sub_unsigned_saturate(Vec a, Vec b) {
        static_assert(sizeof(T) <= 2, "saturating lanes are 8 or 16 bits wide");
        if constexpr (sizeof(T) == 1)
            return _mm256_subs_epu8(a, b);
        else
            return _mm256_subs_epu16(a, b);
    }

    // a + b clamped to the signed lane range (8- and 16-bit lanes).
    template <class T> TARNWICK_SIMD_OP Vec add_signed_saturate(Vec a, Vec b) {
        static_assert(sizeof(T) <= 2, "saturating lanes are 8 or 16 bits wide");
        if constexpr (sizeof(T) == 1)
            return _mm256_adds_epi8(a, b);
        else
            return _mm256_adds_epi16(a, b);
    }

    template <class T> TARNWICK_SIMD_OP Mask gt(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_cmpgt_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_cmpgt_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_cmpgt_epi32(a, b);
        else
            return _mm256_cmpgt_epi64(a, b);
    }
    template <class T> TARNWICK_SIMD_OP Mask eq(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_cmpeq_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_cmpeq_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_cmpeq_epi32(a, b);
        else
            return _mm256_cmpeq_epi64(a, b);
    }
    // Lanes of `a` where the mask is set, of `b` elsewhere.
    template <class T> TARNWICK_SIMD_OP Vec select(Mask m, Vec a, Vec b) {
        return _mm256_blendv_epi8(b, a, m);
    }
    TARNWICK_SIMD_OP bool any(Mask m) { return !_mm256_testz_si256(m, m); }
    template <class T> TARNWICK_SIMD_OP bool any_gt(Vec a, Vec b) { return any(gt<T>(a, b)); }
    TARNWICK_SIMD_OP Mask mask_and(Mask a, Mask b) { return _mm256_and_si256(a, b); }
    TARNWICK_SIMD_OP Mask mask_or(Mask a, Mask b) { return _mm256_or_si256(a, b); }
    // Bitwise operations on whole vectors, whatever the lanes.
    TARNWICK_SIMD_OP Vec bits_and(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    TARNWICK_SIMD_OP Vec bits_or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    // a AND NOT b
    TARNWICK_SIMD_OP Vec bits_and_not(Vec a, Vec b) { return _mm256_andnot_si256(b, a); }
    // One bit per lane of T, lane k in bit k.
    template <class T> TARNWICK_SIMD_OP std::uint32_t lane_bits(Mask m) {
        if constexpr (sizeof(T) == 1)
            return static_cast<std::uint32_t>(_mm256_movemask_epi8(m));
        else if constexpr (sizeof(T) == 2)
            return _pext_u32(static_cast<std::uint32_t>(_mm256_movemask_epi8(m)), 0xAAAAAAAAu);
        else if constexpr (sizeof(T) == 4)
            return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
        else
            return static_cast<std::uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(m)));
    }

    template <class T> TARNWICK_SIMD_OP Vec max(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_max_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_max_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_max_epi32(a, b);
        else
            return _mm256_blendv_epi8(b, a, _mm256_cmpgt_epi64(a, b));
    }
    template <class T> TARNWICK_SIMD_OP Vec min(Vec a, Vec b) {
        if constexpr (sizeof(T) == 1)
            return _mm256_min_epi8(a, b);
        else if constexpr (sizeof(T) == 2)
            return _mm256_min_epi16(a, b);
        else if constexpr (sizeof(T) == 4)
            return _mm256_min_epi32(a, b);
        else
            return _mm256_blendv_epi8(a, b, _mm256_cmpgt_epi64(a, b));
    }

    // v moved up by one lane across both 128-bit halves: lane k takes lane k - 1 and lane 0
    // takes the top lane of `fill` (a broadcast value fills it with that value).
    template <class T> TARNWICK_SIMD_OP Vec shift_up(Vec v, Vec fill) {
        // low half = fill's high half, high half = v's low half; then every half shifts in the
        // top lane of the half below it.
        const __m256i below = _mm256_permute2x128_si256(fill, v, 0x21);
        return _mm256_alignr_epi8(v, below, 16 - static_cast<int>(sizeof(T)));
    }

    // v moved up by N lanes across both halves: lane k takes lane k - N, the N low lanes take
    // `fill`'s lanes, which must all be equal (a broadcast value); N of at least the lane
    // count leaves only fill.
    template <class T, int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v, Vec fill) {
        constexpr int bytes = N * static_cast<int>(sizeof(T));
        static_assert(bytes > 0, "shift by at least one lane");
        // low half = fill's high half, high half = v's low half
        const __m256i below = _mm256_permute2x128_si256(fill, v, 0x21);
        if constexpr (bytes >= 32)
            return fill;
        else if constexpr (bytes < 16)
            return _mm256_alignr_epi8(v, below, 16 - bytes);
        else if constexpr (bytes == 16)
            return below;
        else
            return _mm256_alignr_epi8(below, fill, 32 - bytes);
    }
    template <class T, int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v) {
        return shift_up_lanes<T, N>(v, zero());
    }

    // The low byte of every lane, lane k to p[k] (lanes<T> bytes); lane values lie in 0 .. 127.
    template <class T> TARNWICK_SIMD_OP void store_lane_bytes(std::uint8_t *p, Vec v) {
        if constexpr (sizeof(T) == 1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
        } else if constexpr (sizeof(T) == 2) {
            // packs interleaves the 128-bit halves: bytes 0-7 | 0-7 || 8-15 | 8-15
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi16(v, v), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(packed));
        } else if constexpr (sizeof(T) == 4) {
            const __m256i words = _mm256_packs_epi32(v, v);
            const __m256i bytes = _mm256_packs_epi16(words, words);
            const __m256i packed =
                _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(p), _mm256_castsi256_si128(packed));
        } else {
            const __m256i low = _mm256_shuffle_epi8(
                v, _mm256_setr_epi8(0, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                    8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
            const std::uint32_t two = static_cast<std::uint32_t>(_mm256_extract_epi16(low, 0));
            const std::uint32_t four =
                two | static_cast<std::uint32_t>(_mm256_extract_epi16(low, 8)) << 16;
            __builtin_memcpy(p, &four, 4);
        }
    }

    template <class T> TARNWICK_SIMD_OP T extract(Vec v, int lane) {
        alignas(32) T lanes_of[32 / sizeof(T)];
        _mm256_store_si256(reinterpret_cast<__m256i *>(lanes_of), v);
        return lanes_of[lane];
    }
    // The lane with the largest signed value.
    template <class T> TARNWICK_SIMD_OP T hmax(Vec v) {
        if constexpr (sizeof(T) == 8) {
            const __m256i m = max<T>(v, _mm256_permute4x64_epi64(v, 0x4E));
            const __m256i n = max<T>(m, _mm256_shuffle_epi32(m, 0x4E));
            return static_cast<T>(_mm256_extract_epi64(n, 0));
        } else {
            const __m128i lo = _mm256_castsi256_si128(v);
            const __m128i hi = _mm256_extracti128_si256(v, 1);
            __m128i x;
            if constexpr (sizeof(T) == 1) {
                x = _mm_max_epi8(lo, hi);
                x = _mm_max_epi8(x, _mm_shuffle_epi32(x, 0x4E));
                x = _mm_max_epi8(x, _mm_shuffle_epi32(x, 0xB1));
                x = _mm_max_epi8(x, _mm_shufflelo_epi16(x, 0xB1));
                x = _mm_max_epi8(x, _mm_srli_epi16(x, 8));
                return static_cast<T>(_mm_extract_epi8(x, 0));
            } else if constexpr (sizeof(T) == 2) {
                x = _mm_max_epi16(lo, hi);
                x = _mm_max_epi16(x, _mm_shuffle_epi32(x, 0x4E));
                x = _mm_max_epi16(x, _mm_shuffle_epi32(x, 0xB1));
                x = _mm_max_epi16(x, _mm_shufflelo_epi16(x, 0xB1));
                return static_cast<T>(_mm_extract_epi16(x, 0));
            } else {
                x = _mm_max_epi32(lo, hi);
                x = _mm_max_epi32(x, _mm_shuffle_epi32(x, 0x4E));
                x = _mm_max_epi32(x, _mm_shuffle_epi32(x, 0xB1));
                return static_cast<T>(_mm_cvtsi128_si32(x));
            }
        }
    }
};

} // namespace tarnwick::backend_avx2
