// The long-pair metric kernels compiled for AVX-512VL/BW/DQ on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/avx10_256_ops.h"
#include "metrics/levenshtein_wavefront.h"
#include "metrics/pair_kernels.h"

namespace tarnwick {

const PairKernels &avx10_256_pair_kernels() {
    static constexpr PairKernels table{
        &avx10_256::levenshtein_simd::levenshtein_wavefront<avx10_256::levenshtein_simd::Avx10_256Ops>};
    return table;
}

} // namespace tarnwick
