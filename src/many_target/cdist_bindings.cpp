// Binding glue of the all-pairs functions: scorer resolution, processor guard, the
// matrix export and the threshold iterator class.
#include "many_target/cdist_bindings.h"

#include <nanobind/ndarray.h>

#include "frame/backend.h"
#include "frame/errors.h"
#include "frame/numpy_result.h"
#include "frame/scorer_registry.h"
#include "many_target/cdist.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

using cdist_threshold::ThresholdIterator;

// A 2-D NumPy array over the cells, owned by a capsule that frees the vector.
template <class T>
nb::object export_matrix(std::unique_ptr<MatrixCells<T>> &cells, std::uint64_t rows,
                         std::uint64_t cols) {
    // When the array machinery cannot be made ready, the pending Python error is raised while the
    // caller's unique_ptr still owns the cells, so they are freed on the way out rather than
    // leaked.
    if (!prepare_array_export())
        raise_pending_error();
    // The capsule is built before the vector is released, so if building it throws, the unique_ptr
    // still frees the cells. Its deleter deletes the whole vector, whose MatrixAllocator hands the
    // bytes to free_matrix_bytes, so a large enough block goes to the retained block for the next
    // call.
    nb::capsule owner(cells.get(),
                      [](void *p) noexcept { delete static_cast<MatrixCells<T> *>(p); });
    // From here on only the capsule owns the vector; the caller's unique_ptr is left empty.
    MatrixCells<T> *raw = cells.release();
    // For 3 queries and 4 targets the shape is {3, 4}, and row i starts at cell i * 4, matching
    // the row-major layout the workers wrote.
    const std::size_t shape[2] = {static_cast<std::size_t>(rows), static_cast<std::size_t>(cols)};
    // The capsule is the array's owner, so the vector lives as long as NumPy keeps the array.
    nb::ndarray<nb::numpy, T, nb::ndim<2>, nb::c_contig> array(raw->data(), 2, shape, owner);
    return nb::cast(array);
}

// An unknown scorer is a ValueError with the function's own text. Each entry point calls this
// before touching the backend, so on every backend a bad scorer gives the same error first.
std::int32_t resolve_or_raise(nb::handle scorer, const char *message) {
    const std::optional<std::int32_t> id = resolve_scorer(scorer);
    if (!id)
        raise_value_error(message);
    return *id;
}

// The iterator takes part in cyclic garbage collection: a progress object that refers back
// to it forms a cycle, and clearing that cycle stops and joins the workers before the
// snapshots the workers read are released.
int threshold_iterator_traverse(PyObject *self, visitproc visit, void *arg) {
    // Instances of a heap type must visit their type so that the collector sees the reference they
    // hold to it.
    Py_VISIT(Py_TYPE(self));
    // An instance that is not constructed yet, or is already destroyed, holds no C++ iterator to
    // visit.
    if (!nb::inst_ready(self))
        return 0;
    return nb::inst_ptr<ThresholdIterator>(self)->traverse(visit, arg);
}

int threshold_iterator_clear(PyObject *self) {
    // Closing stops and joins the workers before the snapshot tuples are released, which breaks
    // the cycle through the progress object.
    if (nb::inst_ready(self))
        nb::inst_ptr<ThresholdIterator>(self)->close();
    return 0;
}

// The two slots are added to the type that nanobind creates, and the list ends with the {0,
// nullptr} sentinel.
PyType_Slot threshold_iterator_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(threshold_iterator_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(threshold_iterator_clear)},
    {0, nullptr}};

#define CDIST_SCORER_MESSAGE                                                                       \
    "cdist scorer must be a Scorer enum value or a known tarnwick scoring function (e.g. "         \
    "tarnwick.levenshtein_scores)."
#define THRESHOLD_SCORER_MESSAGE                                                                   \
    "cdist_above_threshold scorer must be a normalized Scorer enum value or a known tarnwick "     \
    "scoring function (e.g. tarnwick.jaro_similarities)."
#define TOP_K_SCORER_MESSAGE                                                                       \
    "cdist_top_k scorer must be a normalized Scorer enum value or a known tarnwick scoring "       \
    "function."

// The three prefix arguments are packed, in this order, into the JaroWinklerParams that the row
// kernels read.
nb::object cdist_entry(nb::object queries, nb::object targets, nb::object scorer, nb::object tqdm,
                       std::uint64_t cpu_count, double prefix_weight, double prefix_threshold,
                       std::uint64_t prefix_cap) {
    const std::int32_t id = resolve_or_raise(scorer, CDIST_SCORER_MESSAGE);
    ensure_backend_available();
    CdistMatrix matrix =
        cdist_simd::cdist_impl(active_row_kernels(), queries, targets, id, tqdm, cpu_count,
                               {prefix_weight, prefix_threshold, prefix_cap});
    // Exactly one of the two vectors is set: floats for a float-valued scorer and ints otherwise,
    // as allocate_matrix chose.
    if (matrix.floats)
        return export_matrix(matrix.floats, matrix.rows, matrix.cols);
    return export_matrix(matrix.ints, matrix.rows, matrix.cols);
}

nb::object cdist_above_threshold_entry(nb::object queries, nb::object targets, nb::object scorer,
                                       double threshold, nb::object tqdm, std::uint64_t cpu_count,
                                       double prefix_weight, double prefix_threshold,
                                       std::uint64_t prefix_cap) {
    const std::int32_t id = resolve_or_raise(scorer, THRESHOLD_SCORER_MESSAGE);
    ensure_backend_available();
    ThresholdIterator iterator = cdist_threshold::cdist_threshold_impl(
        active_row_kernels(), queries, targets, id, threshold, tqdm, cpu_count,
        {prefix_weight, prefix_threshold, prefix_cap});
    // The iterator is moved into a Python instance of _ThresholdIterator, which then owns the
    // running search; that class is bound by bind_cdist_functions.
    return nb::cast(std::move(iterator));
}

nb::object cdist_top_k_entry(nb::object queries, nb::object targets, nb::object scorer,
                             std::uint64_t k, nb::object tqdm, std::uint64_t cpu_count,
                             bool reject_duplicates, double prefix_weight, double prefix_threshold,
                             std::uint64_t prefix_cap) {
    const std::int32_t id = resolve_or_raise(scorer, TOP_K_SCORER_MESSAGE);
    ensure_backend_available();
    return cdist_topk::cdist_top_k_impl(active_row_kernels(), queries, targets, id, k, tqdm,
                                        cpu_count, reject_duplicates,
                                        {prefix_weight, prefix_threshold, prefix_cap});
}

// On a backend without SIMD, the scorer is still resolved, so a bad one gives ValueError rather
// than NotImplementedError, just as on a SIMD backend; the other arguments are ignored.
void swar_cdist(nb::object, nb::object, nb::object scorer, nb::object, std::uint64_t, double,
                double, std::uint64_t) {
    resolve_or_raise(scorer, CDIST_SCORER_MESSAGE);
    raise_not_implemented_error(
        "cdist is not implemented for this backend; use a SIMD-capable backend (any "
        "non-generic).");
}

void swar_cdist_above_threshold(nb::object, nb::object, nb::object scorer, double, nb::object,
                                std::uint64_t, double, double, std::uint64_t) {
    resolve_or_raise(scorer, THRESHOLD_SCORER_MESSAGE);
    raise_not_implemented_error(
        "cdist_above_threshold is not implemented for this backend; use a SIMD-capable "
        "backend (any non-generic).");
}

void swar_cdist_top_k(nb::object, nb::object, nb::object scorer, std::uint64_t, nb::object,
                      std::uint64_t, bool, double, double, std::uint64_t) {
    resolve_or_raise(scorer, TOP_K_SCORER_MESSAGE);
    raise_not_implemented_error(
        "cdist_top_k is not implemented for this backend; use a SIMD-capable backend (any "
        "non-generic).");
}

// Signature texts of the three functions; `_swar`'s return nothing.
#define CDIST_SIG                                                                                  \
    "def cdist(queries: object, targets: object, *, scorer: object, tqdm: object = None, "         \
    "cpu_count: int = 1, prefix_weight: float = 0.1, prefix_threshold: float = 0.7, "              \
    "prefix_cap: int = 4) -> "
#define CDIST_ABOVE_THRESHOLD_SIG                                                                  \
    "def cdist_above_threshold(queries: object, targets: object, *, scorer: object, "              \
    "threshold: float, tqdm: object = None, cpu_count: int = 1, prefix_weight: float = 0.1, "      \
    "prefix_threshold: float = 0.7, prefix_cap: int = 4) -> "
#define CDIST_TOP_K_SIG                                                                            \
    "def cdist_top_k(queries: object, targets: object, *, scorer: object, k: int, "                \
    "tqdm: object = None, cpu_count: int = 1, reject_duplicates: bool = False, "                   \
    "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, prefix_cap: int = 4) -> "

// With .none(), None is passed through as an object rather than rejected by nanobind, so the C++
// code decides what None means. The defaults must match the texts in the signature macros.
template <class F> void def_cdist(nb::module_ &m, F &&f, const char *signature) {
    m.def("cdist", std::forward<F>(f), nb::arg("queries").none(), nb::arg("targets").none(),
          nb::kw_only(), nb::arg("scorer").none(), nb::arg("tqdm").none() = nb::none(),
          nb::arg("cpu_count") = 1, nb::arg("prefix_weight") = 0.1,
          nb::arg("prefix_threshold") = 0.7, nb::arg("prefix_cap") = 4, nb::sig(signature));
}

template <class F> void def_cdist_above_threshold(nb::module_ &m, F &&f, const char *signature) {
    m.def("cdist_above_threshold", std::forward<F>(f), nb::arg("queries").none(),
          nb::arg("targets").none(), nb::kw_only(), nb::arg("scorer").none(), nb::arg("threshold"),
          nb::arg("tqdm").none() = nb::none(), nb::arg("cpu_count") = 1,
          nb::arg("prefix_weight") = 0.1, nb::arg("prefix_threshold") = 0.7,
          nb::arg("prefix_cap") = 4, nb::sig(signature));
}

template <class F> void def_cdist_top_k(nb::module_ &m, F &&f, const char *signature) {
    m.def("cdist_top_k", std::forward<F>(f), nb::arg("queries").none(), nb::arg("targets").none(),
          nb::kw_only(), nb::arg("scorer").none(), nb::arg("k"),
          nb::arg("tqdm").none() = nb::none(), nb::arg("cpu_count") = 1,
          nb::arg("reject_duplicates") = false, nb::arg("prefix_weight") = 0.1,
          nb::arg("prefix_threshold") = 0.7, nb::arg("prefix_cap") = 4, nb::sig(signature));
}

} // namespace

// _register_scorer adds a Python callable to the registry that resolve_scorer consults, so it can
// be passed as a scorer.
void bind_cdist_functions(nb::module_ &m, bool swar) {
    m.def(
        "_register_scorer",
        [](nb::object fn, std::int32_t scorer_id) { scorer_registry().insert(fn, scorer_id); },
        nb::arg("fn").none(), nb::arg("scorer_id"),
        nb::sig("def _register_scorer(fn: object, scorer_id: int) -> None"));
    if (swar)
        def_cdist(m, swar_cdist, CDIST_SIG "None");
    else
        def_cdist(m, cdist_entry, CDIST_SIG "object");
    // The iterator type is bound before the functions that return it, and its slots make it take
    // part in garbage collection.
    nb::class_<ThresholdIterator>(m, "_ThresholdIterator", nb::type_slots(threshold_iterator_slots))
        .def("__iter__", [](nb::handle self) { return nb::borrow(self); })
        .def("__next__", [](ThresholdIterator &self) {
            // next() returns an empty object once every row is done and the queue is drained; it
            // turns into StopIteration here.
            nb::object hit = self.next();
            if (!hit.is_valid())
                throw nb::stop_iteration();
            return hit;
        });
    if (swar) {
        def_cdist_above_threshold(m, swar_cdist_above_threshold, CDIST_ABOVE_THRESHOLD_SIG "None");
        def_cdist_top_k(m, swar_cdist_top_k, CDIST_TOP_K_SIG "None");
    } else {
        def_cdist_above_threshold(m, cdist_above_threshold_entry,
                                  CDIST_ABOVE_THRESHOLD_SIG "object");
        def_cdist_top_k(m, cdist_top_k_entry, CDIST_TOP_K_SIG "object");
    }
}

// These ids fall within the 0 to 11 range that check_scorer_id accepts; cdist_impl treats ids 4
// and 5 as Hamming for its equal-length check.
void fill_scorer_registry(nb::module_ &m) {
    register_known_scorer(m, "levenshtein_scores", 0);
    register_known_scorer(m, "levenshtein_normalized_scores", 1);
    register_known_scorer(m, "damerau_levenshtein_scores", 2);
    register_known_scorer(m, "damerau_levenshtein_normalized_scores", 3);
    register_known_scorer(m, "hamming_scores", 4);
    register_known_scorer(m, "hamming_normalized_scores", 5);
    register_known_scorer(m, "indel_scores", 8);
    register_known_scorer(m, "indel_normalized_scores", 9);
    register_known_scorer(m, "true_damerau_levenshtein_scores", 10);
    register_known_scorer(m, "true_damerau_levenshtein_normalized_scores", 11);
    register_known_scorer(m, "jaro_similarities", 6);
    register_known_scorer(m, "jaro_winkler_similarities", 7);
}

} // namespace tarnwick
