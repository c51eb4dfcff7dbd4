// Jaro and Jaro-Winkler pair functions and their per-target bodies.
#include "metrics/jaro.h"
#include "metrics/metric_entries.h"
#include "metrics/metric_frame.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Bytes take the bit-parallel core up to 64 symbols; wider tokens the flag core.
struct Jaro {
    using Result = double;
    template <class T> static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
        if constexpr (sizeof(T) == 1)
            return jaro_bytes(q, m, t, n);
        else
            return jaro_similarity_flags(q, m, t, n);
    }
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("jaro: mismatched token widths from preprocess");
    }
};

// The Jaro value and the common prefix come from one encoding of the pair, so a one-shot
// iterable is read once and its prefix is counted on the same tokens as its Jaro value.
struct JaroWinkler {
    using Result = double;
    template <class T>
    static Result core(const T *q, std::size_t m, const T *t, std::size_t n, double prefix_weight,
                       double prefix_threshold, std::uint64_t prefix_cap) {
        return jaro_winkler_same_width(q, m, t, n, prefix_weight, prefix_threshold, prefix_cap);
    }
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("jaro: mismatched token widths from preprocess");
    }
};

} // namespace

double jaro_pair_similarity(PyObject *query, PyObject *target) {
    return evaluate_pair<Jaro>(query, target).value;
}

double jaro_winkler_pair_similarity(PyObject *query, PyObject *target, double prefix_weight,
                                    double prefix_threshold, std::uint64_t prefix_cap) {
    return evaluate_pair<JaroWinkler>(query, target, prefix_weight, prefix_threshold, prefix_cap)
        .value;
}

double jaro_similarity(nb::handle query, nb::handle target) {
    return jaro_pair_similarity(query.ptr(), target.ptr());
}

double jaro_winkler_similarity(nb::handle query, nb::handle target, double prefix_weight,
                               double prefix_threshold, std::uint64_t prefix_cap) {
    return jaro_winkler_pair_similarity(query.ptr(), target.ptr(), prefix_weight, prefix_threshold,
                                        prefix_cap);
}

std::vector<double> jaro_similarities_per_target(PyObject *query, const SequenceView &targets) {
    return per_target_values<Jaro>(query, targets);
}

std::vector<double> jaro_winkler_similarities_per_target(PyObject *query,
                                                         const SequenceView &targets,
                                                         double prefix_weight,
                                                         double prefix_threshold,
                                                         std::uint64_t prefix_cap) {
    return per_target_values<JaroWinkler>(query, targets, prefix_weight, prefix_threshold,
                                          prefix_cap);
}

} // namespace tarnwick
