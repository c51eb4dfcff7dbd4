// Indel pair functions and many-target bodies.
#include "metrics/indel.h"
#include "metrics/metric_entries.h"
#include "metrics/metric_frame.h"
#include "metrics/normalize.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Indel is the metric handed to evaluate_pair, pair_normalized and the per-target templates:
// Result is the unsigned distance, and core runs once both sides share one token width T.
struct Indel {
    using Result = std::uint64_t;
    // indel_distance gives m + n - 2·LCS, for example "kitten" and "sitting": the LCS "ittn" has
    // length 4, so 6 + 7 - 8 = 5.
    template <class T> static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
        return indel_distance(q, m, t, n);
    }
    // Called when the two preprocessed sides come back at different token widths; it never
    // returns.
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("indel: mismatched token widths from preprocess");
    }
};

} // namespace

std::int64_t indel_score(nb::handle query, nb::handle target) {
    // The distance is at most m + n, so it is cast to the signed type the binding returns.
    return static_cast<std::int64_t>(evaluate_pair<Indel>(query.ptr(), target.ptr()).value);
}

double indel_normalized_score(nb::handle query, nb::handle target) {
    return pair_normalized<Indel>(query.ptr(), target.ptr(), indel_normalize);
}

std::vector<std::int64_t> compute_indel_scores(PyObject *query, const SequenceView &targets) {
    return per_target_distances<Indel>(query, targets);
}

std::vector<double> compute_indel_normalized_scores(PyObject *query, const SequenceView &targets) {
    return per_target_normalized<Indel>(query, targets, indel_normalize);
}

// Byte entry with no Python objects: both buffers are read in place, and an empty side gives the
// other's length.
std::uint64_t indel_byte_distance(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n) {
    return indel_distance(query, m, target, n);
}

} // namespace tarnwick
