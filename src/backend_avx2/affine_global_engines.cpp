// The global affine score engines compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/affine_global_entries.h"

namespace tarnwick::avx2 {

template struct AffineGlobalEntries<backend_avx2::SimdOps>;
template struct AffineGlobalBatchEntries<backend_avx2::SimdOps>;

} // namespace tarnwick::avx2
