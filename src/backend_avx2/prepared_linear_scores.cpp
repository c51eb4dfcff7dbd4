// Prepared linear-gap score objects compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/prepared_linear_engines.h"

namespace tarnwick::avx2 {

template struct PreparedLinearEntries<backend_avx2::SimdOps, true>;
template struct PreparedLinearBatchEntries<backend_avx2::SimdOps>;

} // namespace tarnwick::avx2
