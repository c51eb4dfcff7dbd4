// Entry point of the portable 64-bit SWAR backend module.
#include "backend_swar/swar_bindings.h"
#include "module/module_body.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"

NB_MODULE(_swar, m) {
    using namespace tarnwick;
    // No guard: the module runs on every x86-64 processor. Its row kernels know no channel
    // alphabet, and it has no all-pairs kernels.
    const Backend backend{
        .id = BackendId::Swar,
        .available = true,
        .score = &swar_score_engines(),
        .affine_score = &swar_affine_score_engines(),
        .has = {.token_linear_scores = true},
    };
    const ModuleBindings bindings{
        .prepared_farrar_score = &backend_swar::bind_swar_prepared_farrar_score,
        .prepared_affine_score = &backend_swar::bind_swar_prepared_affine_score,
    };
    define_module(m, "64-bit SWAR Farrar alignment backend.", backend, bindings);
}
