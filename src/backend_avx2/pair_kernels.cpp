// The long-pair metric kernels compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/avx2_ops.h"
#include "metrics/levenshtein_wavefront.h"
#include "metrics/pair_kernels.h"

namespace tarnwick {

const PairKernels &avx2_pair_kernels() {
    static constexpr PairKernels table{
        &avx2::levenshtein_simd::levenshtein_wavefront<avx2::levenshtein_simd::Avx2Ops>};
    return table;
}

} // namespace tarnwick
