// Striped global linear-gap scores compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/score_engine_entries.h"
#include "score/striped_linear_global.h"

namespace tarnwick::avx10_256 {

std::int64_t nw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap) {
    return nw_linear_farrar_score_by_width<backend_avx10_256::SimdOps>(pair, match, mismatch, gap);
}

} // namespace tarnwick::avx10_256
