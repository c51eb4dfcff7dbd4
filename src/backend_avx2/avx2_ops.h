// Lane operations on four unsigned 64-bit lanes of one 256-bit AVX2 vector, the vocabulary of
// the many-target metric kernels. Included by a kernel file that defines TARNWICK_ISA, so each
// instruction set gets its own copy of these inline functions.
#pragma once

#include <cstdint>
#include <immintrin.h>

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including avx2_ops.h"
#endif

#define TARNWICK_LANE_OP [[gnu::always_inline]] static inline

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

struct Avx2Ops {
    using Vec = __m256i;
    static constexpr int lane_count = 4;

    TARNWICK_LANE_OP Vec load(const std::uint64_t *p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    }
    TARNWICK_LANE_OP void store(std::uint64_t *p, Vec v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v);
    }
    TARNWICK_LANE_OP Vec set(std::uint64_t l0, std::uint64_t l1, std::uint64_t l2,
                             std::uint64_t l3) {
        return _mm256_set_epi64x(static_cast<long long>(l3), static_cast<long long>(l2),
                                 static_cast<long long>(l1), static_cast<long long>(l0));
    }
    TARNWICK_LANE_OP Vec broadcast(std::uint64_t x) {
        return _mm256_set1_epi64x(static_cast<long long>(x));
    }
    TARNWICK_LANE_OP Vec zero() { return _mm256_setzero_si256(); }
    TARNWICK_LANE_OP Vec ones() { return _mm256_set1_epi64x(-1); }

    TARNWICK_LANE_OP Vec and_(Vec a, Vec b) { return _mm256_and_si256(a, b); }
    TARNWICK_LANE_OP Vec or_(Vec a, Vec b) { return _mm256_or_si256(a, b); }
    TARNWICK_LANE_OP Vec xor_(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
    // ~a & b
    TARNWICK_LANE_OP Vec andnot(Vec a, Vec b) { return _mm256_andnot_si256(a, b); }
    TARNWICK_LANE_OP Vec not_(Vec a) { return xor_(a, ones()); }
    // a | ~b
    TARNWICK_LANE_OP Vec or_not(Vec a, Vec b) { return or_(a, not_(b)); }
    // a | ~(b | c)
    TARNWICK_LANE_OP Vec or_not_or(Vec a, Vec b, Vec c) { return or_(a, not_(or_(b, c))); }
    // (a ^ b) | c
    TARNWICK_LANE_OP Vec xor_or(Vec a, Vec b, Vec c) { return or_(xor_(a, b), c); }
    TARNWICK_LANE_OP Vec or3(Vec a, Vec b, Vec c) { return or_(or_(a, b), c); }
    // a | (~b & c)
    TARNWICK_LANE_OP Vec or_andnot(Vec a, Vec b, Vec c) { return or_(a, andnot(b, c)); }
    // ~a & (b | c)
    TARNWICK_LANE_OP Vec andnot_or(Vec a, Vec b, Vec c) { return andnot(a, or_(b, c)); }
    // a & b & ~c
    TARNWICK_LANE_OP Vec and_andnot(Vec a, Vec b, Vec c) { return andnot(c, and_(a, b)); }

    TARNWICK_LANE_OP Vec add(Vec a, Vec b) { return _mm256_add_epi64(a, b); }
    TARNWICK_LANE_OP Vec sub(Vec a, Vec b) { return _mm256_sub_epi64(a, b); }
    TARNWICK_LANE_OP Vec shl1(Vec a) { return add(a, a); }
    TARNWICK_LANE_OP Vec shr1(Vec a) { return _mm256_srli_epi64(a, 1); }
    TARNWICK_LANE_OP Vec shr8(Vec a) { return _mm256_srli_epi64(a, 8); }
    // Byte C of every lane, zero-extended: one shuffle.
    template <int C> TARNWICK_LANE_OP Vec lane_byte(Vec a) {
        // Shuffle indices count within each 128-bit half: the odd lanes start at byte 8.
        constexpr long long even = static_cast<long long>(0xFFFFFFFFFFFFFF00ull | C);
        constexpr long long odd = static_cast<long long>(0xFFFFFFFFFFFFFF00ull | (8 + C));
        return _mm256_shuffle_epi8(a, _mm256_set_epi64x(odd, even, odd, even));
    }
    TARNWICK_LANE_OP Vec shr63(Vec a) { return _mm256_srli_epi64(a, 63); }
    // Logical right shift of every lane by one count below 64, prepared once by shift_count.
    using Count = __m128i;
    TARNWICK_LANE_OP Count shift_count(std::uint64_t count) {
        return _mm_cvtsi64_si128(static_cast<long long>(count));
    }
    TARNWICK_LANE_OP Vec shr(Vec a, Count count) { return _mm256_srl_epi64(a, count); }
    // Per-lane shift counts; a count of 64 or more gives 0.
    TARNWICK_LANE_OP Vec shl_lanes(Vec a, Vec counts) { return _mm256_sllv_epi64(a, counts); }
    TARNWICK_LANE_OP Vec shr_lanes(Vec a, Vec counts) { return _mm256_srlv_epi64(a, counts); }

    TARNWICK_LANE_OP Vec cmpeq(Vec a, Vec b) { return _mm256_cmpeq_epi64(a, b); }
    // Signed a > b; kernels keep values with the top bit flipped to compare them unsigned.
    TARNWICK_LANE_OP Vec cmpgt_s(Vec a, Vec b) { return _mm256_cmpgt_epi64(a, b); }
    TARNWICK_LANE_OP Vec flip_top(Vec a) { return xor_(a, broadcast(std::uint64_t{1} << 63)); }
    // Unsigned a > b: flipping the top bit of both turns it into a signed comparison.
    TARNWICK_LANE_OP Vec cmpgt_u(Vec a, Vec b) {
        const Vec top = broadcast(std::uint64_t{1} << 63);
        return _mm256_cmpgt_epi64(xor_(a, top), xor_(b, top));
    }
    // Lane of a where mask is all ones, else lane of b.
    TARNWICK_LANE_OP Vec select(Vec mask, Vec a, Vec b) { return _mm256_blendv_epi8(b, a, mask); }
    TARNWICK_LANE_OP Vec max_u(Vec a, Vec b) { return select(cmpgt_u(a, b), a, b); }

    // A per-lane condition in the form the instruction set selects by: here a lane mask.
    using Mask = Vec;
    TARNWICK_LANE_OP Mask gt_mask(Vec a, Vec b) { return cmpgt_s(a, b); }
    // Lane of a where m holds, else lane of b; the sign bit of each lane decides.
    TARNWICK_LANE_OP Vec blend(Mask m, Vec a, Vec b) { return or_(and_(m, a), andnot(m, b)); }
    // v where m holds, else 0.
    TARNWICK_LANE_OP Vec and_mask(Vec v, Mask m) { return and_(v, m); }

    // Saturating a - b and min(a, b) for lanes whose values are below 2^16 (lengths, window
    // bounds and positions of strings of at most a few hundred bytes): the 16-bit forms act on
    // the low 16 bits and leave the zero upper bits zero.
    TARNWICK_LANE_OP Vec sub_sat_small(Vec a, Vec b) { return _mm256_subs_epu16(a, b); }
    TARNWICK_LANE_OP Vec min_small(Vec a, Vec b) { return _mm256_min_epu16(a, b); }

    // Whether every lane selected by `mask` is all ones in `v`.
    TARNWICK_LANE_OP bool all_set(Vec mask, Vec v) { return _mm256_testc_si256(v, mask) != 0; }
    TARNWICK_LANE_OP bool all_zero(Vec v) { return _mm256_testz_si256(v, v) != 0; }

    // Four table entries fetched by the four lane values used as indices.
    TARNWICK_LANE_OP Vec gather(const std::uint64_t *table, Vec index) {
        return _mm256_i64gather_epi64(reinterpret_cast<const long long *>(table), index, 8);
    }

    // Lanes of 32 bits from b where Imm has the lane's bit, else from a.
    template <int Imm> TARNWICK_LANE_OP Vec blend32(Vec a, Vec b) {
        return _mm256_blend_epi32(a, b, Imm);
    }
    // [b3, a0, a1, a2]: the 64-bit lanes of a moved up by one, b's top lane entering lane 0.
    TARNWICK_LANE_OP Vec shift_lanes_in(Vec a, Vec b) {
        return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(b, a, 0x21), 8);
    }
    TARNWICK_LANE_OP Vec broadcast_load(const std::uint64_t *p) {
        return _mm256_set1_epi64x(static_cast<long long>(*p));
    }

    // Four doubles divided by one divisor, each quotient correctly rounded.
    TARNWICK_LANE_OP void divide4(double *values, double divisor) {
        _mm256_storeu_pd(values, _mm256_div_pd(_mm256_loadu_pd(values), _mm256_set1_pd(divisor)));
    }

    TARNWICK_LANE_OP Vec load_bytes(const void *p) {
        return _mm256_loadu_si256(static_cast<const __m256i *>(p));
    }
    TARNWICK_LANE_OP void store_bytes(void *p, Vec v) {
        _mm256_storeu_si256(static_cast<__m256i *>(p), v);
    }

    // The same operations on lanes of Bits = 8, 16, 32 or 64 bits (256 / Bits lanes).
    template <int Bits> TARNWICK_LANE_OP Vec add_n(Vec a, Vec b) {
        if constexpr (Bits == 8)
            return _mm256_add_epi8(a, b);
        else if constexpr (Bits == 16)
            return _mm256_add_epi16(a, b);
        else if constexpr (Bits == 32)
            return _mm256_add_epi32(a, b);
        else
            return _mm256_add_epi64(a, b);
    }
    template <int Bits> TARNWICK_LANE_OP Vec sub_n(Vec a, Vec b) {
        if constexpr (Bits == 8)
            return _mm256_sub_epi8(a, b);
        else if constexpr (Bits == 16)
            return _mm256_sub_epi16(a, b);
        else if constexpr (Bits == 32)
            return _mm256_sub_epi32(a, b);
        else
            return _mm256_sub_epi64(a, b);
    }
    // All ones where the lanes are equal.
    template <int Bits> TARNWICK_LANE_OP Vec cmpeq_n(Vec a, Vec b) {
        if constexpr (Bits == 8)
            return _mm256_cmpeq_epi8(a, b);
        else if constexpr (Bits == 16)
            return _mm256_cmpeq_epi16(a, b);
        else if constexpr (Bits == 32)
            return _mm256_cmpeq_epi32(a, b);
        else
            return _mm256_cmpeq_epi64(a, b);
    }
    template <int Bits> TARNWICK_LANE_OP Vec broadcast_n(std::uint64_t x) {
        if constexpr (Bits == 8)
            return _mm256_set1_epi8(static_cast<char>(x));
        else if constexpr (Bits == 16)
            return _mm256_set1_epi16(static_cast<short>(x));
        else if constexpr (Bits == 32)
            return _mm256_set1_epi32(static_cast<int>(x));
        else
            return _mm256_set1_epi64x(static_cast<long long>(x));
    }
    // min(a, 1) and max(a - 1, 0) of unsigned lanes: the count-down of a window edge.
    template <int Bits> TARNWICK_LANE_OP Vec min1_n(Vec a) {
        if constexpr (Bits == 8)
            return _mm256_min_epu8(a, broadcast_n<8>(1));
        else if constexpr (Bits == 16)
            return _mm256_min_epu16(a, broadcast_n<16>(1));
        else
            return andnot(cmpeq_n<Bits>(a, zero()), broadcast_n<Bits>(1));
    }
    template <int Bits> TARNWICK_LANE_OP Vec dec_sat_n(Vec a) {
        if constexpr (Bits == 8)
            return _mm256_subs_epu8(a, broadcast_n<8>(1));
        else if constexpr (Bits == 16)
            return _mm256_subs_epu16(a, broadcast_n<16>(1));
        else
            return sub_n<Bits>(a, min1_n<Bits>(a));
    }
    // Unsigned maximum and halving of lanes holding values below 2^(Bits - 1).
    template <int Bits> TARNWICK_LANE_OP Vec max_small_n(Vec a, Vec b) {
        if constexpr (Bits == 8)
            return _mm256_max_epu8(a, b);
        else if constexpr (Bits == 16)
            return _mm256_max_epu16(a, b);
        else if constexpr (Bits == 32)
            return _mm256_max_epu32(a, b);
        else
            return select(_mm256_cmpgt_epi64(a, b), a, b);
    }
    template <int Bits> TARNWICK_LANE_OP Vec half_n(Vec a) {
        if constexpr (Bits == 8)
            return and_(_mm256_srli_epi16(a, 1), broadcast_n<8>(0x7F));
        else if constexpr (Bits == 16)
            return _mm256_srli_epi16(a, 1);
        else if constexpr (Bits == 32)
            return _mm256_srli_epi32(a, 1);
        else
            return _mm256_srli_epi64(a, 1);
    }
    // Lanes with their low `count` bits set, count 0 to 255 per lane; Bits or more sets all.
    template <int Bits> TARNWICK_LANE_OP Vec low_bits_n(Vec count) {
        const Vec masks =
            _mm256_setr_epi8(0, 1, 3, 7, 15, 31, 63, 127, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 3,
                             7, 15, 31, 63, 127, -1, -1, -1, -1, -1, -1, -1, -1);
        if constexpr (Bits == 8) {
            return _mm256_shuffle_epi8(masks, _mm256_min_epu8(count, broadcast_n<8>(8)));
        } else if constexpr (Bits == 16) {
            // The low byte takes min(count, 8) bits, the high byte the rest.
            const Vec eight = broadcast_n<16>(8);
            const Vec low = _mm256_min_epu16(count, eight);
            const Vec high = _mm256_min_epu16(_mm256_subs_epu16(count, eight), eight);
            return _mm256_shuffle_epi8(masks, or_(low, _mm256_slli_epi16(high, 8)));
        } else if constexpr (Bits == 32) {
            return not_(_mm256_sllv_epi32(ones(), count));
        } else {
            return not_(_mm256_sllv_epi64(ones(), count));
        }
    }
    // Number of set bits of every lane, as a lane value.
    template <int Bits> TARNWICK_LANE_OP Vec popcount_n(Vec a) {
        const Vec counts = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                                            2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
        const Vec nibble = broadcast_n<8>(0x0F);
        const Vec bytes =
            _mm256_add_epi8(_mm256_shuffle_epi8(counts, and_(a, nibble)),
                            _mm256_shuffle_epi8(counts, and_(_mm256_srli_epi16(a, 4), nibble)));
        if constexpr (Bits == 8)
            return bytes;
        else if constexpr (Bits == 16)
            return _mm256_maddubs_epi16(bytes, broadcast_n<8>(1));
        else if constexpr (Bits == 32)
            return _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, broadcast_n<8>(1)),
                                     broadcast_n<16>(1));
        else
            return _mm256_sad_epu8(bytes, zero());
    }
};

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
