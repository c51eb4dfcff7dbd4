// The striped affine tracebacks, local and global, compiled for AVX2.
#define TARNWICK_ISA avx2
#include "traceback/striped_affine_traceback.h"
#include "backend_avx2/simd_ops.h"

namespace tarnwick::avx2 {

template bool affine_striped_traceback_by_width<backend_avx2::SimdOps, true>(
    const FarrarPair &, std::int64_t, std::int64_t, std::int64_t, std::int64_t, AlignmentPath &);
template bool affine_striped_traceback_by_width<backend_avx2::SimdOps, false>(
    const FarrarPair &, std::int64_t, std::int64_t, std::int64_t, std::int64_t, AlignmentPath &);

} // namespace tarnwick::avx2
