// Python bindings of the one-query-many-targets metric functions and extract.
#include "many_target/many_target_bindings.h"

#include "many_target/metric_drivers.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// Object parameters take None (the entry function decides), so the signature text is given
// in full rather than rendered as "object | None".
const auto query = "query"_a.none();
const auto targets = "targets"_a.none();

} // namespace

void bind_levenshtein_many_target(nb::module_ &m) {
    m.def("levenshtein_scores", &levenshtein_scores, query, targets, "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_scores(query: object, targets: object, "
                  "score_cutoff: object = None) -> numpy.ndarray[dtype=int64, shape=(*)]"));
    m.def("levenshtein_normalized_scores", &levenshtein_normalized_scores, query, targets,
          "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_normalized_scores(query: object, targets: object, "
                  "score_cutoff: object = None) -> numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_levenshtein_top_k(nb::module_ &m) {
    m.def("levenshtein_top_k", &levenshtein_top_k, query, targets, "k"_a = 5,
          nb::sig("def levenshtein_top_k(query: object, targets: object, k: int = 5) -> list"));
    m.def("levenshtein_normalized_top_k", &levenshtein_normalized_top_k, query, targets,
          "k"_a = 5,
          nb::sig("def levenshtein_normalized_top_k(query: object, targets: object, "
                  "k: int = 5) -> list"));
}

} // namespace tarnwick
