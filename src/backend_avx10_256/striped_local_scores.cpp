// Striped local linear-gap scores compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/striped_linear_local.h"

namespace tarnwick::avx10_256 {

template struct LinearLocalEntries<backend_avx10_256::SimdOps, false>;

} // namespace tarnwick::avx10_256
