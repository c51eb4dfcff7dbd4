// Hamming pair functions and many-target bodies, with the all-bytes many-target form.
#include "metrics/hamming.h"
#include "metrics/metric_entries.h"
#include "metrics/metric_frame.h"
#include "metrics/normalize.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// The metric policy used by evaluate_pair and the per-target helpers. It supplies the result type,
// the distance core and the hook for mismatched token widths.
struct Hamming {
    using Result = std::uint64_t;
    template <class T> static Result core(const T *q, std::size_t m, const T *t, std::size_t n) {
        // Unequal lengths raise instead of counting the surplus as mismatches.
        if (m != n)
            raise_value_error_format("Hamming requires equal-length inputs (query has length %zu, "
                                     "target has length %zu)",
                                     m, n);
        return hamming_mismatch_count(q, t, m);
    }
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("hamming: mismatched token widths from preprocess");
    }
};

} // namespace

std::int64_t hamming_score(nb::handle query, nb::handle target) {
    return static_cast<std::int64_t>(evaluate_pair<Hamming>(query.ptr(), target.ptr()).value);
}

double hamming_normalized_score(nb::handle query, nb::handle target) {
    const auto r = evaluate_pair<Hamming>(query.ptr(), target.ptr());
    // The score is normalised by the query length, which the core has already checked equals the
    // target length.
    return hamming_normalize(r.value, r.query_length);
}

// An empty result means this path was not taken: there were no targets, or the query or some
// target has no byte view. Callers then fall back.
std::vector<std::int64_t> hamming_scores_bytes(PyObject *query, const SequenceView &targets) {
    const std::size_t count = targets.size();
    const int query_kind = byte_view_kind(query);
    // A kind of 0 marks an object that byte_view cannot read.
    if (count == 0 || query_kind == 0)
        return {};
    const ByteView q = byte_view(query, query_kind);
    std::vector<ByteView> views;
    views.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int kind = byte_view_kind(targets[i]);
        if (kind == 0)
            return {};
        const ByteView t = byte_view(targets[i], kind);
        // Lengths are checked while views are collected, so the error names the first mismatching
        // index. A non-byte target after it is never reached.
        if (t.size != q.size)
            raise_value_error_format("Hamming requires equal-length inputs (target index %zu has "
                                     "length %zu, query has length %zu)",
                                     i, t.size, q.size);
        views.push_back(t);
    }
    std::vector<std::int64_t> out(count, 0);
    // An empty query leaves every count at 0 without calling the mismatch counter.
    if (q.size != 0)
        for (std::size_t i = 0; i < count; ++i)
            out[i] =
                static_cast<std::int64_t>(hamming_mismatch_count(q.data, views[i].data, q.size));
    return out;
}

std::vector<std::int64_t> compute_hamming_scores(PyObject *query, const SequenceView &targets) {
    std::vector<std::int64_t> out = hamming_scores_bytes(query, targets);
    if (!out.empty())
        return out;
    // This also serves the empty-targets case, because the byte path returns empty for it too.
    return per_target_distances<Hamming>(query, targets);
}

std::vector<double> compute_hamming_normalized_scores(PyObject *query,
                                                      const SequenceView &targets) {
    const std::vector<std::int64_t> bytes = hamming_scores_bytes(query, targets);
    if (!bytes.empty()) {
        // The byte path succeeded, so the query's kind is non-zero and it can be viewed again.
        const std::size_t length = byte_view(query, byte_view_kind(query)).size;
        std::vector<double> out(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i)
            out[i] = hamming_normalize(static_cast<std::uint64_t>(bytes[i]), length);
        return out;
    }
    return per_target_normalized<Hamming>(
        query, targets,
        [](std::uint64_t d, std::size_t m, std::size_t) { return hamming_normalize(d, m); });
}

} // namespace tarnwick
