// Prepared linear-gap score objects compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/prepared_linear_engines.h"
#include "score/score_engine_entries.h"

namespace tarnwick::avx2 {

using Prepared = PreparedLinearEngines<backend_avx2::SimdOps, true>;

PreparedParts<PreparedScoreOps> make_prepared_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap,
                                                    std::int32_t layout, std::uint64_t window,
                                                    std::int32_t kernel_variant,
                                                    bool prefer_position_rows) {
    return Prepared::make_score(pair, match, mismatch, gap, layout, window, kernel_variant,
                                prefer_position_rows);
}

PreparedParts<PreparedBatchOps> make_prepared_score_batch(const FarrarBatch &batch,
                                                          std::int64_t match,
                                                          std::int64_t mismatch,
                                                          std::int64_t gap, std::int32_t layout,
                                                          std::uint64_t window,
                                                          std::int32_t kernel_variant) {
    return Prepared::make_batch(batch, match, mismatch, gap, layout, window, kernel_variant);
}

} // namespace tarnwick::avx2
