// The linear-gap score engine table of AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/score_engine_entries.h"

namespace tarnwick {

namespace avx2 {
constexpr ScoreEngines score_engines_table =
    make_score_engines<backend_avx2::SimdOps, true, true>();
} // namespace avx2

const ScoreEngines &avx2_score_engines() { return avx2::score_engines_table; }

} // namespace tarnwick
