// Striped global linear-gap scores compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/striped_linear_global.h"

namespace tarnwick::avx2 {

template struct LinearGlobalEntries<backend_avx2::SimdOps>;
template struct LinearGlobalBatchEntries<backend_avx2::SimdOps>;

} // namespace tarnwick::avx2
