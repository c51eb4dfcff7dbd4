// Anti-diagonal linear-gap scores on generic tokens compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "score/antidiagonal_linear.h"

namespace tarnwick::avx2 {

template struct AntidiagonalEntries<backend_avx2::SimdOps>;

} // namespace tarnwick::avx2
