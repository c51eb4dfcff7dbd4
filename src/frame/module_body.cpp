// Module body of the backend modules: docstring, then the binding table in order.
#include "frame/module_body.h"

#include "many_target/many_target_bindings.h"
#include "metrics/metric_bindings.h"

namespace nb = nanobind;

namespace tarnwick {

void define_module(nb::module_ module, const char *docstring, const Backend &backend) {
    set_active_backend(backend);
    nb::object doc = docstring ? nb::object(nb::str(docstring)) : nb::object(nb::none());
    module.attr("__doc__") = doc;

    // Alignment classes and functions come first; then the metrics in this order.
    bind_levenshtein_pair_functions(module);
    bind_levenshtein_many_target(module);
    // damerau_levenshtein_* (four forms)
    bind_hamming_functions(module);
    bind_indel_functions(module);
    // true_damerau_levenshtein_* (four forms), jaro_similarity, jaro_winkler_similarity,
    // jaro_similarities, jaro_winkler_similarities
    bind_levenshtein_top_k(module);
    // damerau_levenshtein_top_k, damerau_levenshtein_normalized_top_k
    bind_hamming_top_k(module);
    bind_indel_top_k(module);
    // true_damerau_levenshtein_top_k, true_damerau_levenshtein_normalized_top_k, jaro_top_k,
    // jaro_winkler_top_k, smith_waterman_top_k, extract, ...
}

} // namespace tarnwick
