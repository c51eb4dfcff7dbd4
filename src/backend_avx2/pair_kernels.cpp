// The long-pair metric kernels compiled for AVX2.
#define TARNWICK_ISA avx2
#include "metrics/pair_kernels.h"
#include "backend_avx2/avx2_ops.h"
#include "metrics/levenshtein_wavefront.h"

namespace tarnwick {

namespace avx2 {
constexpr PairKernels pair_kernels_table{
    .levenshtein_wavefront = &levenshtein_simd::levenshtein_wavefront<levenshtein_simd::Avx2Ops>,
};
} // namespace avx2

const PairKernels &avx2_pair_kernels() { return avx2::pair_kernels_table; }

} // namespace tarnwick
