// Lane operations for AVX-512VL/BW/DQ on 256-bit vectors: the AVX2 vocabulary with the
// operations that ternary logic and native unsigned compares do in fewer instructions.
#pragma once

#include "backend_avx2/avx2_ops.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

struct Avx10_256Ops : Avx2Ops {
    // Ternary-logic truth tables are written on the operand patterns a = F0, b = CC, c = AA.
    template <int imm> TARNWICK_LANE_OP Vec ternary(Vec a, Vec b, Vec c) {
        return _mm256_ternarylogic_epi64(a, b, c, imm);
    }

    TARNWICK_LANE_OP Vec not_(Vec a) { return ternary<0x55>(a, a, a); }
    TARNWICK_LANE_OP Vec or_not(Vec a, Vec b) { return ternary<(0xF0 | ~0xCC) & 0xFF>(a, b, b); }
    TARNWICK_LANE_OP Vec or_not_or(Vec a, Vec b, Vec c) {
        return ternary<(0xF0 | ~(0xCC | 0xAA)) & 0xFF>(a, b, c);
    }
    TARNWICK_LANE_OP Vec xor_or(Vec a, Vec b, Vec c) {
        return ternary<((0xF0 ^ 0xCC) | 0xAA) & 0xFF>(a, b, c);
    }
    TARNWICK_LANE_OP Vec or3(Vec a, Vec b, Vec c) { return ternary<0xF0 | 0xCC | 0xAA>(a, b, c); }
    TARNWICK_LANE_OP Vec and_andnot(Vec a, Vec b, Vec c) {
        return ternary<(0xF0 & 0xCC & ~0xAA) & 0xFF>(a, b, c);
    }
    TARNWICK_LANE_OP Vec or_andnot(Vec a, Vec b, Vec c) {
        return ternary<(0xF0 | (~0xCC & 0xAA)) & 0xFF>(a, b, c);
    }
    TARNWICK_LANE_OP Vec andnot_or(Vec a, Vec b, Vec c) {
        return ternary<(~0xF0 & (0xCC | 0xAA)) & 0xFF>(a, b, c);
    }
    TARNWICK_LANE_OP Vec select(Vec mask, Vec a, Vec b) {
        return ternary<((0xF0 & 0xCC) | (~0xF0 & 0xAA)) & 0xFF>(mask, a, b);
    }

    // Native unsigned compare into a mask register, widened back to a lane mask by a zeroing
    // move (AVX-512VL; no DQ needed, so the relaxed development guard stays sufficient).
    TARNWICK_LANE_OP Vec cmpgt_u(Vec a, Vec b) {
        return _mm256_maskz_mov_epi64(_mm256_cmpgt_epu64_mask(a, b), ones());
    }
    TARNWICK_LANE_OP Vec max_u(Vec a, Vec b) { return _mm256_max_epu64(a, b); }
    TARNWICK_LANE_OP Vec shift_lanes_in(Vec a, Vec b) { return _mm256_alignr_epi64(a, b, 3); }

    // Conditions live in mask registers: compares write them, blends and zeroing moves read them.
    using Mask = __mmask8;
    TARNWICK_LANE_OP Mask gt_mask(Vec a, Vec b) { return _mm256_cmpgt_epi64_mask(a, b); }
    TARNWICK_LANE_OP Vec blend(Mask m, Vec a, Vec b) { return _mm256_mask_blend_epi64(m, b, a); }
    TARNWICK_LANE_OP Vec and_mask(Vec v, Mask m) { return _mm256_maskz_mov_epi64(m, v); }
};

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
