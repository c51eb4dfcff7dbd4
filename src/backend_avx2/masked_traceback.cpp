// The score-first masked local linear traceback compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "traceback/masked_linear_traceback.h"

namespace tarnwick::avx2 {

template bool sw_score_first_masked_cigar_by_width<backend_avx2::SimdOps>(
    const FarrarPair &, std::int64_t, std::int64_t, std::int64_t, ScoredCigar &);

} // namespace tarnwick::avx2
