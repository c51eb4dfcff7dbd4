// The row kernels of the AVX10.1/256 backend's all-pairs functions.
#include "many_target/vector_row_kernels.h"

namespace tarnwick {

const RowKernels &avx10_256_row_kernels() {
    return VectorRowKernels<&avx10_256_many_target_kernels>::table;
}

} // namespace tarnwick
