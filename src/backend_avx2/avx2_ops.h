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
    TARNWICK_LANE_OP Vec blend(Mask m, Vec a, Vec b) {
        return or_(and_(m, a), andnot(m, b));
    }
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
};

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
