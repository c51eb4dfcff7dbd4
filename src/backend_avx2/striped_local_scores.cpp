// Striped local linear-gap scores compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/striped_linear_local.h"

namespace tarnwick::avx2 {

template struct LinearLocalEntries<backend_avx2::SimdOps, true>;
template struct LinearLocalBatchEntries<backend_avx2::SimdOps>;

} // namespace tarnwick::avx2
