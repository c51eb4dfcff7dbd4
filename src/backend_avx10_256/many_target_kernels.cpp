// The many-target metric kernels compiled for AVX-512VL/BW/DQ on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/avx10_256_ops.h"
#include "many_target/many_target_entries.h"

namespace tarnwick {

const ManyTargetKernels &avx10_256_many_target_kernels() {
    return avx10_256::levenshtein_simd::ManyTargetEntries<
        avx10_256::levenshtein_simd::Avx10_256Ops>::table;
}

} // namespace tarnwick
