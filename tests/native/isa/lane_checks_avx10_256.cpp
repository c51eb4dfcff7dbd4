// Lane checks compiled for AVX-512VL/BW on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "lane_checks.h"

void run_avx10_256_lane_checks() {
    tarnwick::avx10_256::lane_checks::run<tarnwick::backend_avx10_256::SimdOps>();
}
