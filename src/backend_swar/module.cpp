// Entry point of the portable 64-bit SWAR backend module.
#include "backend_swar/swar_bindings.h"
#include "module/module_body.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"

NB_MODULE(_swar, m) {
    using namespace tarnwick;
    // No guard: the module runs on every x86-64 processor.
    Backend backend{BackendId::Swar, true, nullptr, &swar_score_engines()};
    backend.affine_score = &swar_affine_score_engines();
    ModuleBindings bindings;
    bindings.prepared_farrar_score = &backend_swar::bind_swar_prepared_farrar_score;
    bindings.prepared_affine_score = &backend_swar::bind_swar_prepared_affine_score;
    define_module(m, "64-bit SWAR Farrar alignment backend.", backend, bindings);
}
