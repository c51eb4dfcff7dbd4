// Entry point of the AVX10.1/256 backend module.
#include "cigar/banded_linear_engines.h"
#include "many_target/vector_row_kernels.h"
#include "metrics/pair_kernels.h"
#include "module/module_body.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"

#ifdef TARNWICK_AVX10_ACCEPT_AVX512
constexpr bool accept_avx512 = true;
#else
constexpr bool accept_avx512 = false;
#endif

NB_MODULE(_avx10_256, m) {
    using namespace tarnwick;
    // No batch states: lists are scored target by target.
    const Backend backend{
        .id = BackendId::Avx10_256,
        .available = backend_supported(BackendId::Avx10_256, cpu_features(), accept_avx512),
        .many_target = &avx10_256_many_target_kernels(),
        .score = &avx10_256_score_engines(),
        .affine_score = &avx10_256_affine_score_engines(),
        .banded_linear = &avx10_256_banded_linear_engines(),
        .has = {.cdist = true},
    };
    // The all-pairs rows run on this backend's kernels; the guard keeps them off processors
    // that lack its instruction set.
    set_row_kernels(avx10_256_row_kernels());
    // The pair functions take the vector cores only where the processor runs them.
    if (backend.available)
        set_pair_kernels(&avx10_256_pair_kernels());
    define_module(m, "x86 AVX10.1 256-bit alignment backend.", backend);
}
