// Striped global linear-gap scores compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/score_engine_entries.h"
#include "score/striped_linear_global.h"

namespace tarnwick::avx2 {

std::int64_t nw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap) {
    return nw_linear_farrar_score_by_width<backend_avx2::SimdOps>(pair, match, mismatch, gap);
}

void nw_linear_farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                            std::int64_t gap, std::int64_t *out) {
    nw_linear_farrar_batch_by_width<backend_avx2::SimdOps>(batch, match, mismatch, gap, out);
}

} // namespace tarnwick::avx2
