// The score engine tables of AVX-512VL/BW on 256-bit vectors, linear and affine gaps: no batch
// engines and no batch objects, since this module scores many targets one by one.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/affine_score_entries.h"
#include "score/score_engine_entries.h"

namespace tarnwick {

namespace avx10_256 {
constexpr ScoreEngines score_engines_table =
    make_score_engines<backend_avx10_256::SimdOps, false, false>();
constexpr AffineScoreEngines affine_score_engines_table =
    make_affine_score_engines<backend_avx10_256::SimdOps, false, false>();
} // namespace avx10_256

const ScoreEngines &avx10_256_score_engines() { return avx10_256::score_engines_table; }

const AffineScoreEngines &avx10_256_affine_score_engines() {
    return avx10_256::affine_score_engines_table;
}

} // namespace tarnwick
