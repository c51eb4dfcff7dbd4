// Python bindings of the pair metrics, their array forms and their top-k forms.
#include "metrics/metric_bindings.h"

#include "frame/numpy_result.h"
#include "frame/sequence_view.h"
#include "metrics/metric_entries.h"
#include "metrics/top_k.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// Every object parameter takes None (the entry function decides what None means), which makes
// nanobind render "object | None"; the signature text is therefore given in full.
const auto query = "query"_a.none();
// Like query, this annotation is shared by every pair function that binds it, so a change to its
// name or None handling reaches all of them at once.
const auto target = "target"_a.none();
// Every array and top-k form takes its many targets through this one annotation; SequenceView
// receives None as it is, and what it makes of None is its own concern.
const auto targets = "targets"_a.none();

using DistanceBody = std::vector<std::int64_t> (*)(PyObject *, const SequenceView &);
using SimilarityBody = std::vector<double> (*)(PyObject *, const SequenceView &);

// The array and top-k forms of a batch body: targets frozen once, then scored, then
// converted; the top-k tuples carry the frozen targets themselves.
template <DistanceBody body>
NumpyResultArray<std::int64_t> distance_array(nb::handle query, nb::handle targets) {
    // The view is a local, so it lives through both the body call and the conversion and is
    // released only when the array has been built.
    const SequenceView view(targets);
    // The body gets the bare PyObject pointer of the query. The handle holds no reference of its
    // own, so the caller's argument keeps the query alive during scoring.
    return vector_to_ndarray(body(query.ptr(), view));
}

// Same steps as distance_array, with double scores, so the result is a float64 array.
template <SimilarityBody body>
NumpyResultArray<double> similarity_array(nb::handle query, nb::handle targets) {
    const SequenceView view(targets);
    return vector_to_ndarray(body(query.ptr(), view));
}

// body is a non-type template parameter, so each metric gets its own instantiated function whose
// address m.def can take, with no run-time dispatch.
template <DistanceBody body>
nb::list distance_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    // The top-k list is built from the view's own items, so the returned entries are the targets
    // as frozen. The final false is the only thing that sets this apart from the similarity form.
    return build_top_k_list(view.items(), body(query.ptr(), view), k, false);
}

template <SimilarityBody body>
nb::list similarity_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    // true here where the distance form passes false; the scores themselves are passed straight
    // through.
    return build_top_k_list(view.items(), body(query.ptr(), view), k, true);
}

} // namespace

// Only the pair forms of Levenshtein are bound in this group. score_cutoff defaults to None and
// reaches the entry function as a handle, so the entry function does its conversion.
void bind_levenshtein_pair_functions(nb::module_ &m) {
    m.def("levenshtein_score", &levenshtein_score, query, target, "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_score(query: object, target: object, "
                  "score_cutoff: object = None) -> int"));
    m.def("levenshtein_normalized_score", &levenshtein_normalized_score, query, target,
          "score_cutoff"_a = nb::none(),
          nb::sig("def levenshtein_normalized_score(query: object, target: object, "
                  "score_cutoff: object = None) -> float"));
}

void bind_hamming_functions(nb::module_ &m) {
    m.def("hamming_score", &hamming_score, query, target,
          nb::sig("def hamming_score(query: object, target: object) -> int"));
    m.def("hamming_normalized_score", &hamming_normalized_score, query, target,
          nb::sig("def hamming_normalized_score(query: object, target: object) -> float"));
    // The int64 dtype in the signature text matches NumpyResultArray<std::int64_t>; if the body's
    // element type changes, this text must change with it.
    m.def("hamming_scores", &distance_array<compute_hamming_scores>, query, targets,
          nb::sig("def hamming_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=int64, shape=(*)]"));
    // The float64 in the signature matches the double elements that similarity_array produces.
    m.def("hamming_normalized_scores", &similarity_array<compute_hamming_normalized_scores>, query,
          targets,
          nb::sig("def hamming_normalized_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_indel_functions(nb::module_ &m) {
    m.def("indel_score", &indel_score, query, target,
          nb::sig("def indel_score(query: object, target: object) -> int"));
    m.def("indel_normalized_score", &indel_normalized_score, query, target,
          nb::sig("def indel_normalized_score(query: object, target: object) -> float"));
    m.def("indel_scores", &distance_array<compute_indel_scores>, query, targets,
          nb::sig("def indel_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=int64, shape=(*)]"));
    m.def("indel_normalized_scores", &similarity_array<compute_indel_normalized_scores>, query,
          targets,
          nb::sig("def indel_normalized_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=float64, shape=(*)]"));
}

// k defaults to 5 in both the binding and the signature text; the two must be kept equal by hand.
void bind_hamming_top_k(nb::module_ &m) {
    m.def("hamming_top_k", &distance_top_k<compute_hamming_scores>, query, targets, "k"_a = 5,
          nb::sig("def hamming_top_k(query: object, targets: object, k: int = 5) -> list"));
    m.def("hamming_normalized_top_k", &similarity_top_k<compute_hamming_normalized_scores>, query,
          targets, "k"_a = 5,
          nb::sig("def hamming_normalized_top_k(query: object, targets: object, k: int = 5) -> "
                  "list"));
}

void bind_indel_top_k(nb::module_ &m) {
    m.def("indel_top_k", &distance_top_k<compute_indel_scores>, query, targets, "k"_a = 5,
          nb::sig("def indel_top_k(query: object, targets: object, k: int = 5) -> list"));
    m.def("indel_normalized_top_k", &similarity_top_k<compute_indel_normalized_scores>, query,
          targets, "k"_a = 5,
          nb::sig("def indel_normalized_top_k(query: object, targets: object, k: int = 5) -> "
                  "list"));
}

// Restricted Damerau-Levenshtein gets only pair forms here, with no array or top-k forms.
void bind_damerau_levenshtein_pair_functions(nb::module_ &m) {
    m.def("damerau_levenshtein_score", &damerau_levenshtein_score, query, target,
          nb::sig("def damerau_levenshtein_score(query: object, target: object) -> int"));
    m.def("damerau_levenshtein_normalized_score", &damerau_levenshtein_normalized_score, query,
          target,
          nb::sig("def damerau_levenshtein_normalized_score(query: object, target: object) -> "
                  "float"));
}

void bind_true_damerau_levenshtein_functions(nb::module_ &m) {
    m.def("true_damerau_levenshtein_score", &true_damerau_levenshtein_score, query, target,
          nb::sig("def true_damerau_levenshtein_score(query: object, target: object) -> int"));
    m.def("true_damerau_levenshtein_normalized_score", &true_damerau_levenshtein_normalized_score,
          query, target,
          nb::sig("def true_damerau_levenshtein_normalized_score(query: object, target: object) "
                  "-> float"));
    // Unlike the restricted variant, the true variant gets array forms through the same templates
    // as Hamming and Indel.
    m.def("true_damerau_levenshtein_scores",
          &distance_array<compute_true_damerau_levenshtein_scores>, query, targets,
          nb::sig("def true_damerau_levenshtein_scores(query: object, targets: object) -> "
                  "numpy.ndarray[dtype=int64, shape=(*)]"));
    m.def("true_damerau_levenshtein_normalized_scores",
          &similarity_array<compute_true_damerau_levenshtein_normalized_scores>, query, targets,
          nb::sig("def true_damerau_levenshtein_normalized_scores(query: object, targets: "
                  "object) -> numpy.ndarray[dtype=float64, shape=(*)]"));
}

void bind_jaro_pair_functions(nb::module_ &m) {
    m.def("jaro_similarity", &jaro_similarity, query, target,
          nb::sig("def jaro_similarity(query: object, target: object) -> float"));
    // nb::kw_only() makes prefix_weight, prefix_threshold and prefix_cap keyword-only, matching
    // the * in the signature text. prefix_cap is converted to std::uint64_t.
    m.def("jaro_winkler_similarity", &jaro_winkler_similarity, query, target, nb::kw_only(),
          "prefix_weight"_a = 0.1, "prefix_threshold"_a = 0.7, "prefix_cap"_a = 4,
          nb::sig("def jaro_winkler_similarity(query: object, target: object, *, "
                  "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, "
                  "prefix_cap: int = 4) -> float"));
}

void bind_true_damerau_levenshtein_top_k(nb::module_ &m) {
    // The same top-k template as hamming_top_k, instantiated with the true Damerau-Levenshtein
    // batch body.
    m.def("true_damerau_levenshtein_top_k",
          &distance_top_k<compute_true_damerau_levenshtein_scores>, query, targets, "k"_a = 5,
          nb::sig("def true_damerau_levenshtein_top_k(query: object, targets: object, "
                  "k: int = 5) -> list"));
    // Uses similarity_top_k, so this form passes true to build_top_k_list.
    m.def("true_damerau_levenshtein_normalized_top_k",
          &similarity_top_k<compute_true_damerau_levenshtein_normalized_scores>, query, targets,
          "k"_a = 5,
          nb::sig("def true_damerau_levenshtein_normalized_top_k(query: object, targets: "
                  "object, k: int = 5) -> list"));
}

} // namespace tarnwick
