// Module body of the backend modules: docstring, then the binding table in order.
#include "frame/module_body.h"

#include "metrics/metric_bindings.h"

namespace nb = nanobind;

namespace tarnwick {

void define_module(nb::module_ module, const char *docstring, const Backend &backend) {
    set_active_backend(backend);
    nb::object doc = docstring ? nb::object(nb::str(docstring)) : nb::object(nb::none());
    module.attr("__doc__") = doc;

    // Alignment classes and functions come first; then the metrics in this order.
    bind_levenshtein_pair_functions(module);
    // levenshtein_scores, levenshtein_normalized_scores
    bind_damerau_levenshtein_pair_functions(module);
    // damerau_levenshtein_scores, damerau_levenshtein_normalized_scores
    bind_hamming_functions(module);
    bind_indel_functions(module);
    bind_true_damerau_levenshtein_functions(module);
    bind_jaro_pair_functions(module);
    // jaro_similarities, jaro_winkler_similarities, levenshtein_top_k,
    // levenshtein_normalized_top_k, damerau_levenshtein_top_k,
    // damerau_levenshtein_normalized_top_k
    bind_hamming_top_k(module);
    bind_indel_top_k(module);
    bind_true_damerau_levenshtein_top_k(module);
    // jaro_top_k, jaro_winkler_top_k, smith_waterman_top_k, extract, ...
}

} // namespace tarnwick
