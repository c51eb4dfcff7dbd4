// The long-pair metric kernels compiled for AVX-512VL/BW/DQ on 256-bit vectors.
#define TARNWICK_ISA avx10_256
#include "metrics/pair_kernels.h"
#include "backend_avx10_256/avx10_256_ops.h"
#include "metrics/levenshtein_wavefront.h"

namespace tarnwick {

namespace avx10_256 {
constexpr PairKernels pair_kernels_table{
    .levenshtein_wavefront =
        &levenshtein_simd::levenshtein_wavefront<levenshtein_simd::Avx10_256Ops>,
};
} // namespace avx10_256

const PairKernels &avx10_256_pair_kernels() { return avx10_256::pair_kernels_table; }

} // namespace tarnwick
