// Entry functions of the pair metrics and their many-target bodies, as the bindings and the
// many-target drivers call them. Declarations only: no kernel header is included here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/sequence_view.h"

namespace tarnwick {

// score_cutoff None is -1 (none); any other value converts as a signed 64-bit integer
// (RuntimeError "std::bad_cast" otherwise); every negative cutoff means none.
std::int64_t resolve_score_cutoff(nanobind::handle score_cutoff);

// Levenshtein.
std::int64_t levenshtein_score(nanobind::handle query, nanobind::handle target,
                               nanobind::handle score_cutoff);
double levenshtein_normalized_score(nanobind::handle query, nanobind::handle target,
                                    nanobind::handle score_cutoff);
std::uint64_t levenshtein_pair_distance(PyObject *query, PyObject *target, std::int64_t cutoff);
double levenshtein_pair_normalized(PyObject *query, PyObject *target, std::int64_t cutoff);
// The 8-bit core on two byte strings, for drivers whose kernel does not take a pair.
std::uint64_t levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                        const std::uint8_t *target, std::size_t n,
                                        std::int64_t cutoff);
// Target by target through the pair frame: the fallback of the many-target drivers.
std::vector<std::int64_t>
levenshtein_scores_per_target(PyObject *query, const SequenceView &targets, std::int64_t cutoff);
std::vector<double> levenshtein_normalized_scores_per_target(PyObject *query,
                                                             const SequenceView &targets,
                                                             std::int64_t cutoff);

// Hamming.
std::int64_t hamming_score(nanobind::handle query, nanobind::handle target);
double hamming_normalized_score(nanobind::handle query, nanobind::handle target);
// All targets byte-viewable: one distance each (raising the indexed length message); an
// empty vector when the query or some target is not byte-viewable, or there are no targets.
std::vector<std::int64_t> hamming_scores_bytes(PyObject *query, const SequenceView &targets);
std::vector<std::int64_t> compute_hamming_scores(PyObject *query, const SequenceView &targets);
std::vector<double> compute_hamming_normalized_scores(PyObject *query, const SequenceView &targets);

// Indel.
std::int64_t indel_score(nanobind::handle query, nanobind::handle target);
double indel_normalized_score(nanobind::handle query, nanobind::handle target);
std::vector<std::int64_t> compute_indel_scores(PyObject *query, const SequenceView &targets);
std::vector<double> compute_indel_normalized_scores(PyObject *query, const SequenceView &targets);
std::uint64_t indel_byte_distance(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n);

// Restricted Damerau-Levenshtein (optimal string alignment).
std::int64_t damerau_levenshtein_score(nanobind::handle query, nanobind::handle target);
double damerau_levenshtein_normalized_score(nanobind::handle query, nanobind::handle target);
std::uint64_t damerau_levenshtein_pair_distance(PyObject *query, PyObject *target);
std::uint64_t damerau_levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                                const std::uint8_t *target, std::size_t n);
std::vector<std::int64_t> damerau_levenshtein_scores_per_target(PyObject *query,
                                                                const SequenceView &targets);
std::vector<double> damerau_levenshtein_normalized_scores_per_target(PyObject *query,
                                                                     const SequenceView &targets);

// True (unrestricted) Damerau-Levenshtein.
std::int64_t true_damerau_levenshtein_score(nanobind::handle query, nanobind::handle target);
double true_damerau_levenshtein_normalized_score(nanobind::handle query, nanobind::handle target);
std::uint64_t true_damerau_levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                                     const std::uint8_t *target, std::size_t n);
std::vector<std::int64_t> compute_true_damerau_levenshtein_scores(PyObject *query,
                                                                  const SequenceView &targets);
std::vector<double> compute_true_damerau_levenshtein_normalized_scores(PyObject *query,
                                                                       const SequenceView &targets);

// Jaro and Jaro-Winkler.
double jaro_similarity(nanobind::handle query, nanobind::handle target);
double jaro_winkler_similarity(nanobind::handle query, nanobind::handle target,
                               double prefix_weight, double prefix_threshold,
                               std::uint64_t prefix_cap);
double jaro_pair_similarity(PyObject *query, PyObject *target);
double jaro_winkler_pair_similarity(PyObject *query, PyObject *target, double prefix_weight,
                                    double prefix_threshold, std::uint64_t prefix_cap);
std::vector<double> jaro_similarities_per_target(PyObject *query, const SequenceView &targets);
std::vector<double> jaro_winkler_similarities_per_target(PyObject *query,
                                                         const SequenceView &targets,
                                                         double prefix_weight,
                                                         double prefix_threshold,
                                                         std::uint64_t prefix_cap);

} // namespace tarnwick
