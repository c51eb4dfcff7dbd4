// The many-target metric kernels compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/avx2_ops.h"
#include "many_target/many_target_entries.h"

namespace tarnwick {

const ManyTargetKernels &avx2_many_target_kernels() {
    return avx2::levenshtein_simd::ManyTargetEntries<avx2::levenshtein_simd::Avx2Ops>::table;
}

} // namespace tarnwick
