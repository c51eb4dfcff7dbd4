// The banded global linear fills compiled for AVX10.1/256.
#define TARNWICK_ISA avx10_256
#include "backend_avx10_256/simd_ops.h"
#include "cigar/banded_linear_kernel.h"

namespace tarnwick {

namespace avx10_256 {
constexpr BandedLinearEngines banded_linear_engines_table =
    make_banded_linear_engines<backend_avx10_256::SimdOps>();
} // namespace avx10_256

const BandedLinearEngines &avx10_256_banded_linear_engines() {
    return avx10_256::banded_linear_engines_table;
}

} // namespace tarnwick
