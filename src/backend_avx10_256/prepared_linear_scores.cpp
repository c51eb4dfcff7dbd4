// Prepared linear-gap score objects compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/prepared_linear_engines.h"
#include "score/score_engine_entries.h"

namespace tarnwick::avx10_256 {

using Prepared = PreparedLinearEngines<backend_avx10_256::SimdOps, false>;

PreparedParts<PreparedScoreOps> make_prepared_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap,
                                                    std::int32_t layout, std::uint64_t window,
                                                    std::int32_t kernel_variant,
                                                    bool prefer_position_rows) {
    return Prepared::make_score(pair, match, mismatch, gap, layout, window, kernel_variant,
                                prefer_position_rows);
}

} // namespace tarnwick::avx10_256
