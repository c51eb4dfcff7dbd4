// The score engine tables of AVX2, linear and affine gaps.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/affine_score_entries.h"
#include "score/score_engine_entries.h"

namespace tarnwick {

namespace avx2 {
constexpr ScoreEngines score_engines_table =
    make_score_engines<backend_avx2::SimdOps, true, true>();
constexpr AffineScoreEngines affine_score_engines_table =
    make_affine_score_engines<backend_avx2::SimdOps, true, true>();
} // namespace avx2

const ScoreEngines &avx2_score_engines() { return avx2::score_engines_table; }

const AffineScoreEngines &avx2_affine_score_engines() { return avx2::affine_score_engines_table; }

} // namespace tarnwick
