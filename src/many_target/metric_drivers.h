// One query against many targets: the drivers that score byte inputs with the backend's
// four-targets-per-vector kernels and everything else target by target through the pair frame,
// and the Python entry functions built on them.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/numpy_result.h"
#include "frame/sequence_view.h"

namespace tarnwick {

// Above this many query-byte x target products the kernels run without the interpreter lock.
inline constexpr std::uint64_t many_target_release_threshold = 12000;

// Drivers. They need the interpreter lock on entry and hold it on return; the kernels run only
// when the module has them, the query and every target are byte-viewable and the query length
// is within the kernel's range; otherwise every target goes through the pair function.
// `cutoff` -1 means none.
std::vector<std::int64_t> compute_levenshtein_scores(PyObject *query, const SequenceView &targets,
                                                     std::int64_t cutoff);
std::vector<double> compute_levenshtein_normalized_scores(PyObject *query,
                                                          const SequenceView &targets,
                                                          std::int64_t cutoff);
std::vector<std::int64_t> compute_damerau_levenshtein_scores(PyObject *query,
                                                             const SequenceView &targets);
std::vector<double> compute_damerau_levenshtein_normalized_scores(PyObject *query,
                                                                  const SequenceView &targets);

// The byte path of the Jaro functions: one value per target, or an empty vector when the query
// or some target is not byte-viewable or longer than 256 bytes, when there are no targets, or
// when the module has no kernels.
std::vector<double> jaro_similarities_bytes(PyObject *query, const SequenceView &targets);
std::vector<double> jaro_winkler_similarities_bytes(PyObject *query, const SequenceView &targets,
                                                    std::uint64_t prefix_cap, double prefix_weight,
                                                    double prefix_threshold);
// The byte path when it applies, else the generic per-target loop.
std::vector<double> jaro_similarity_scores(PyObject *query, const SequenceView &targets);
std::vector<double> jaro_winkler_similarity_scores(PyObject *query, const SequenceView &targets,
                                                   std::uint64_t prefix_cap, double prefix_weight,
                                                   double prefix_threshold);

// Python entry functions, each with its own order of checks: the array forms run the processor
// guard before they read the targets, the top-k forms after.
NumpyResultArray<std::int64_t> levenshtein_scores(nanobind::handle query, nanobind::handle targets,
                                                  nanobind::handle score_cutoff);
NumpyResultArray<double> levenshtein_normalized_scores(nanobind::handle query,
                                                       nanobind::handle targets,
                                                       nanobind::handle score_cutoff);
nanobind::list levenshtein_top_k(nanobind::handle query, nanobind::handle targets, std::uint64_t k);
nanobind::list levenshtein_normalized_top_k(nanobind::handle query, nanobind::handle targets,
                                            std::uint64_t k);

NumpyResultArray<std::int64_t> damerau_levenshtein_scores(nanobind::handle query,
                                                          nanobind::handle targets);
NumpyResultArray<double> damerau_levenshtein_normalized_scores(nanobind::handle query,
                                                               nanobind::handle targets);
nanobind::list damerau_levenshtein_top_k(nanobind::handle query, nanobind::handle targets,
                                         std::uint64_t k);
nanobind::list damerau_levenshtein_normalized_top_k(nanobind::handle query,
                                                    nanobind::handle targets, std::uint64_t k);

NumpyResultArray<double> jaro_similarities(nanobind::handle query, nanobind::handle targets);
NumpyResultArray<double> jaro_winkler_similarities(nanobind::handle query, nanobind::handle targets,
                                                   double prefix_weight, double prefix_threshold,
                                                   std::uint64_t prefix_cap);
nanobind::list jaro_top_k(nanobind::handle query, nanobind::handle targets, std::uint64_t k);
nanobind::list jaro_winkler_top_k(nanobind::handle query, nanobind::handle targets, std::uint64_t k,
                                  double prefix_weight, double prefix_threshold,
                                  std::uint64_t prefix_cap);

} // namespace tarnwick
