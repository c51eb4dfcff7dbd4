// The affine score engine table of AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/affine_score_entries.h"

namespace tarnwick {

namespace avx10_256 {
constexpr AffineScoreEngines affine_score_engines_table =
    make_affine_score_engines<backend_avx10_256::SimdOps, false, false>();
} // namespace avx10_256

const AffineScoreEngines &avx10_256_affine_score_engines() {
    return avx10_256::affine_score_engines_table;
}

} // namespace tarnwick
