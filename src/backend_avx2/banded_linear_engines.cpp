// The banded global linear fills compiled for AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "cigar/banded_linear_kernel.h"

namespace tarnwick {

namespace avx2 {
constexpr BandedLinearEngines banded_linear_engines_table =
    make_banded_linear_engines<backend_avx2::SimdOps>();
} // namespace avx2

const BandedLinearEngines &avx2_banded_linear_engines() {
    return avx2::banded_linear_engines_table;
}

} // namespace tarnwick
