// Python bindings of the one-query-many-targets metric functions and extract.
#include "many_target/many_target_bindings.h"

#include "many_target/extract.h"
#include "many_target/metric_drivers.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// Object parameters take None (the entry function decides), so the signature text is given
// in full rather than rendered as "object | None".
const auto query = "query"_a.none();
// Like query, the targets argument accepts None, so a Python None reaches the entry function
// instead of being refused by the binding layer.
const auto targets = "targets"_a.none();

} // namespace

void bind_levenshtein_many_target(nb::module_ &m) {
    // score_cutoff defaults to None and is passed on as a Python object; levenshtein_scores
    // resolves it to an integer, with -1 meaning no cutoff, before it reads the targets.
    m.def("levenshtein_scores", &levenshtein_scores, query, targets, "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_scores(query: object, targets: object, "
                  "score_cutoff: object = None) -> numpy.ndarray[dtype=int64, shape=(*)]"));
    m.def("levenshtein_normalized_scores", &levenshtein_normalized_scores, query, targets,
          "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_normalized_scores(query: object, targets: object, "
                  "score_cutoff: object = None) -> numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_damerau_levenshtein_many_target(nb::module_ &m) {
    // The Damerau-Levenshtein forms take no score_cutoff, since their drivers always run the
    // kernel without cutoffs.
    m.def("damerau_levenshtein_scores", &damerau_levenshtein_scores, query, targets,
          nb::sig("def damerau_levenshtein_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=int64, shape=(*)]"));
    m.def("damerau_levenshtein_normalized_scores", &damerau_levenshtein_normalized_scores, query,
          targets,
          nb::sig("def damerau_levenshtein_normalized_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_jaro_many_target(nb::module_ &m) {
    m.def("jaro_similarities", &jaro_similarities, query, targets,
          nb::sig("def jaro_similarities(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=float64, shape=(*)]"));
    // The prefix parameters follow nb::kw_only(), so they can only be given by keyword. The
    // nb::sig text is what Python shows as the signature, so its defaults must be kept in step
    // with the argument defaults by hand.
    m.def("jaro_winkler_similarities", &jaro_winkler_similarities, query, targets, nb::kw_only(),
          "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4,
          nb::sig("def jaro_winkler_similarities(query: object, targets: object, *, "
                  "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, "
                  "prefix_cap: int = 4) -> numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_levenshtein_top_k(nb::module_ &m) {
    // k defaults to 5 and is passed as std::uint64_t to the entry, which hands it with every
    // target's score to build_top_k_list.
    m.def("levenshtein_top_k", &levenshtein_top_k, query, targets, "k"_a = 5,
          nb::sig("def levenshtein_top_k(query: object, targets: object, k: int = 5) -> list"));
    m.def("levenshtein_normalized_top_k", &levenshtein_normalized_top_k, query, targets, "k"_a = 5,
          nb::sig("def levenshtein_normalized_top_k(query: object, targets: object, "
                  "k: int = 5) -> list"));
}

void bind_damerau_levenshtein_top_k(nb::module_ &m) {
    m.def("damerau_levenshtein_top_k", &damerau_levenshtein_top_k, query, targets, "k"_a = 5,
          nb::sig("def damerau_levenshtein_top_k(query: object, targets: object, k: int = 5) -> "
                  "list"));
    m.def("damerau_levenshtein_normalized_top_k", &damerau_levenshtein_normalized_top_k, query,
          targets, "k"_a = 5,
          nb::sig("def damerau_levenshtein_normalized_top_k(query: object, targets: object, "
                  "k: int = 5) -> list"));
}

void bind_jaro_top_k(nb::module_ &m) {
    // jaro_top_k keeps k positional, like the Levenshtein and Damerau-Levenshtein top-k forms.
    m.def("jaro_top_k", &jaro_top_k, query, targets, "k"_a = 5,
          nb::sig("def jaro_top_k(query: object, targets: object, k: int = 5) -> list"));
    // The one metric top-k whose k is keyword-only.
    m.def("jaro_winkler_top_k", &jaro_winkler_top_k, query, targets, nb::kw_only(), "k"_a = 5,
          "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4,
          nb::sig("def jaro_winkler_top_k(query: object, targets: object, *, k: int = 5, "
                  "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, "
                  "prefix_cap: int = 4) -> list"));
}

void bind_extract(nb::module_ &m) {
    // extract has a required keyword-only scorer, given as an int and handed to extract_by_scorer;
    // k keeps the same default of 5 as the per-metric top-k forms.
    m.def("extract", &extract_by_scorer, query, targets, nb::kw_only(), "scorer"_a, "k"_a = 5,
          nb::sig("def extract(query: object, targets: object, *, scorer: int, k: int = 5) -> "
                  "list"));
}

} // namespace tarnwick
