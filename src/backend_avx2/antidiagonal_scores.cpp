// Anti-diagonal linear-gap scores on generic tokens compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/antidiagonal_linear.h"
#include "score/score_engine_entries.h"

namespace tarnwick::avx2 {

std::int64_t sw_antidiagonal_score(unsigned width, const void *query, std::uint64_t m,
                                   const void *target, std::uint64_t n, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap) {
    return antidiagonal_linear_score_by_width<backend_avx2::SimdOps, true>(width, query, m, target, n, match,
                                                                     mismatch, gap);
}

std::int64_t nw_antidiagonal_score(unsigned width, const void *query, std::uint64_t m,
                                   const void *target, std::uint64_t n, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap) {
    return antidiagonal_linear_score_by_width<backend_avx2::SimdOps, false>(width, query, m, target, n, match,
                                                                      mismatch, gap);
}

} // namespace tarnwick::avx2
