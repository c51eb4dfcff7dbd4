// The traceback engine table of AVX2.
#define TARNWICK_ISA avx2
#include "backend_avx2/simd_ops.h"
#include "traceback/traceback_engine_entries.h"

namespace tarnwick {

namespace avx2 {
constexpr TracebackEngines traceback_engines_table =
    make_traceback_engines<backend_avx2::SimdOps>();
} // namespace avx2

const TracebackEngines &avx2_traceback_engines() { return avx2::traceback_engines_table; }

} // namespace tarnwick
