// The affine score engine table of AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/affine_score_entries.h"

namespace tarnwick {

namespace avx2 {
constexpr AffineScoreEngines affine_score_engines_table =
    make_affine_score_engines<backend_avx2::SimdOps, true, true>();
} // namespace avx2

const AffineScoreEngines &avx2_affine_score_engines() { return avx2::affine_score_engines_table; }

} // namespace tarnwick
