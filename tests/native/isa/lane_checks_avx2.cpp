// Lane checks compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "lane_checks.h"

void run_avx2_lane_checks() { tarnwick::avx2::lane_checks::run<tarnwick::backend_avx2::SimdOps>(); }
