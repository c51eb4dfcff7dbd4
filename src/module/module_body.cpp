// Module body of the backend modules: docstring, then the binding table in order.
#include "module/module_body.h"

#include "frame/interpreter_lock.h"
#include "frame/thread_storage.h"
#include "many_target/cdist_bindings.h"
#include "many_target/many_target_bindings.h"
#include "metrics/metric_bindings.h"
#include "module/alignment_bindings.h"
#include "module/score_bindings.h"

namespace nb = nanobind;

namespace tarnwick {

void define_module(nb::module_ module, const char *docstring, const Backend &backend,
                   const ModuleBindings &bindings) {
    claim_static_thread_storage();
    park_threads_ended_in_calls();
    set_active_backend(backend);
    nb::object doc = docstring ? nb::object(nb::str(docstring)) : nb::object(nb::none());
    module.attr("__doc__") = doc;

    // Alignment classes and functions come first, the local ones before the global ones;
    // then the metrics in this order.
    bind_alignment_classes(module);
    bind_alignment_functions(module, AlignmentKind::Local);
    bind_farrar_scores(module);
    (bindings.prepared_farrar_score ? bindings.prepared_farrar_score
                                    : &bind_prepared_farrar_score)(module);
    (bindings.prepared_affine_score ? bindings.prepared_affine_score
                                    : &bind_prepared_affine_score)(module);
    if (backend.has.batch_states) {
        bind_prepared_score_batch(module);
        bind_prepared_affine_score_batch(module);
    }
    bind_alignment_functions(module, AlignmentKind::Global);
    bind_levenshtein_pair_functions(module);
    bind_levenshtein_many_target(module);
    bind_damerau_levenshtein_pair_functions(module);
    bind_damerau_levenshtein_many_target(module);
    bind_hamming_functions(module);
    bind_indel_functions(module);
    bind_true_damerau_levenshtein_functions(module);
    bind_jaro_pair_functions(module);
    bind_jaro_many_target(module);
    bind_levenshtein_top_k(module);
    bind_damerau_levenshtein_top_k(module);
    bind_hamming_top_k(module);
    bind_indel_top_k(module);
    bind_true_damerau_levenshtein_top_k(module);
    bind_jaro_top_k(module);
    bind_smith_waterman_top_k(module);
    bind_extract(module);
    // The registry holds the twelve batch scorers bound above, before the all-pairs
    // functions that resolve scorers through it.
    fill_scorer_registry(module);
    bind_cdist_functions(module, !backend.has.cdist);
}

} // namespace tarnwick
