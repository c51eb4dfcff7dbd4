// Prepared linear-gap score objects compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "score/prepared_linear_engines.h"

namespace tarnwick::avx10_256 {

template struct PreparedLinearEntries<backend_avx10_256::SimdOps, false>;

} // namespace tarnwick::avx10_256
