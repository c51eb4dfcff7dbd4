// Pair functions and many-target bodies of restricted and true Damerau-Levenshtein.
#include "metrics/damerau_levenshtein.h"
#include "metrics/metric_entries.h"
#include "metrics/metric_frame.h"
#include "metrics/normalize.h"
#include "metrics/true_damerau_levenshtein.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Policy passed to the frame templates. core runs the restricted distance on two sides of one
// token type, and the raise function throws the runtime error used when the token widths differ.
struct DamerauLevenshtein {
    using Result = std::uint64_t;
    template <class T> static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
        return damerau_levenshtein_same_width(q, m, t, n);
    }
    // [[noreturn]] lets callers use this on a path that would otherwise need a value, without
    // falling through.
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("damerau_levenshtein: mismatched token widths from preprocess");
    }
};

// Same policy shape for the unrestricted distance, whose core gives the other side's length when
// one side is empty.
struct TrueDamerauLevenshtein {
    using Result = std::uint64_t;
    template <class T> static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
        return true_damerau_levenshtein_distance(q, m, t, n);
    }
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("true_damerau_levenshtein: mismatched token widths");
    }
};

} // namespace

// Returns only the value field of evaluate_pair's result.
std::uint64_t damerau_levenshtein_pair_distance(PyObject *query, PyObject *target) {
    return evaluate_pair<DamerauLevenshtein>(query, target).value;
}

// Converted to a signed 64-bit integer for the Python-facing score.
std::int64_t damerau_levenshtein_score(nb::handle query, nb::handle target) {
    return static_cast<std::int64_t>(damerau_levenshtein_pair_distance(query.ptr(), target.ptr()));
}

// normalize_by_max_length maps a distance of 1 over lengths 4 and 5 to 1 - 1/5 = 0.8, and two
// empty sides to 1.0.
double damerau_levenshtein_normalized_score(nb::handle query, nb::handle target) {
    return pair_normalized<DamerauLevenshtein>(query.ptr(), target.ptr(), normalize_by_max_length);
}

// Runs the restricted core directly on raw bytes, with no Python objects or policy in between.
std::uint64_t damerau_levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                                const std::uint8_t *target, std::size_t n) {
    return damerau_levenshtein_same_width(query, m, target, n);
}

std::vector<std::int64_t> damerau_levenshtein_scores_per_target(PyObject *query,
                                                                const SequenceView &targets) {
    return per_target_distances<DamerauLevenshtein>(query, targets);
}

std::vector<double> damerau_levenshtein_normalized_scores_per_target(PyObject *query,
                                                                     const SequenceView &targets) {
    // Same normalisation as the pair score, applied to each target.
    return per_target_normalized<DamerauLevenshtein>(query, targets, normalize_by_max_length);
}

std::int64_t true_damerau_levenshtein_score(nb::handle query, nb::handle target) {
    return static_cast<std::int64_t>(
        evaluate_pair<TrueDamerauLevenshtein>(query.ptr(), target.ptr()).value);
}

double true_damerau_levenshtein_normalized_score(nb::handle query, nb::handle target) {
    return pair_normalized<TrueDamerauLevenshtein>(query.ptr(), target.ptr(),
                                                   normalize_by_max_length);
}

// Bytes serve as their own codes over an alphabet of 256, so no hash map is built.
std::uint64_t true_damerau_levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                                     const std::uint8_t *target, std::size_t n) {
    return true_damerau_levenshtein_distance(query, m, target, n);
}

// Same per-target body as the restricted metric, with the unrestricted policy.
std::vector<std::int64_t> compute_true_damerau_levenshtein_scores(PyObject *query,
                                                                  const SequenceView &targets) {
    return per_target_distances<TrueDamerauLevenshtein>(query, targets);
}

std::vector<double>
compute_true_damerau_levenshtein_normalized_scores(PyObject *query, const SequenceView &targets) {
    return per_target_normalized<TrueDamerauLevenshtein>(query, targets, normalize_by_max_length);
}

} // namespace tarnwick
