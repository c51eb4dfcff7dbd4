// The local affine score engines compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/affine_local_entries.h"

namespace tarnwick::avx2 {

template struct AffineLocalEntries<backend_avx2::SimdOps, true>;
template struct AffineLocalBatchEntries<backend_avx2::SimdOps, true>;

} // namespace tarnwick::avx2
