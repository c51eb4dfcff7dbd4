// Striped global linear-gap scores compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/striped_linear_global.h"

namespace tarnwick::avx10_256 {

template struct LinearGlobalEntries<backend_avx10_256::SimdOps>;

} // namespace tarnwick::avx10_256
