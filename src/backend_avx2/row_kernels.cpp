// The row kernels of the AVX2 backend's all-pairs functions.
#include "many_target/vector_row_kernels.h"

namespace tarnwick {

const RowKernels &avx2_row_kernels() { return VectorRowKernels<&avx2_many_target_kernels>::table; }

} // namespace tarnwick
