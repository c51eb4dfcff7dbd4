// Entry point of the AVX2 backend module.
#include "cigar/banded_linear_engines.h"
#include "many_target/vector_row_kernels.h"
#include "metrics/pair_kernels.h"
#include "module/module_body.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"
#include "traceback/traceback_engines.h"

NB_MODULE(_avx2, m) {
    using namespace tarnwick;
    const Backend backend{
        .id = BackendId::Avx2,
        .available = backend_supported(BackendId::Avx2, cpu_features(), false),
        .many_target = &avx2_many_target_kernels(),
        .score = &avx2_score_engines(),
        .affine_score = &avx2_affine_score_engines(),
        .traceback = &avx2_traceback_engines(),
        .banded_linear = &avx2_banded_linear_engines(),
        .has = {.batch_states = true, .cdist = true},
    };
    // The all-pairs rows run on this backend's kernels; the guard keeps them off processors
    // that lack its instruction set.
    set_row_kernels(avx2_row_kernels());
    // The pair functions take the vector cores only where the processor runs them.
    if (backend.available)
        set_pair_kernels(&avx2_pair_kernels());
    define_module(m, "x86 AVX2 alignment backend.", backend);
}
