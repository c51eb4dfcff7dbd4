// Lane operations, aligned vectors and striped profiles of every instruction set this
// processor runs.
#include <cstdio>

#include "check.h"
#include "cpu/cpu_features.h"

void run_avx2_lane_checks();
void run_avx10_256_lane_checks();

TEST_CASE("lane operations, aligned buffers and striped profiles per instruction set") {
    const tarnwick::CpuFeatures &f = tarnwick::cpu_features();
    if (f.avx2)
        run_avx2_lane_checks();
    else
        std::printf("  skipping avx2: not supported here\n");
    if (f.avx2 && tarnwick::has_avx512_bw_vl(f))
        run_avx10_256_lane_checks();
    else
        std::printf("  skipping avx10_256: AVX-512F/VL/BW not supported here\n");
}
