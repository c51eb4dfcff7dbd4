// Anti-diagonal linear-gap scores on generic tokens compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/antidiagonal_linear.h"

namespace tarnwick::avx10_256 {

template struct AntidiagonalEntries<backend_avx10_256::SimdOps>;

} // namespace tarnwick::avx10_256
