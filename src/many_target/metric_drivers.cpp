// One query against many targets: byte inputs go to the backend's kernels, four targets per
// vector, everything else to the per-target loop of the pair frame; both give the same values.
#include "many_target/metric_drivers.h"

#include <optional>

#include "frame/backend.h"
#include "frame/interpreter_lock.h"
#include "frame/prepare.h"
#include "many_target/kernel_table.h"
#include "metrics/metric_entries.h"
#include "metrics/normalize.h"
#include "metrics/top_k.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Data pointers and lengths of the targets, read in place; the call's SequenceView keeps
// every target alive, so the kernels may read them without the interpreter lock.
struct ByteTargets {
    // Borrowed pointers into each target's own bytes, index-aligned with lengths and with the
    // SequenceView's items; nothing here owns them.
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
    // Largest target length seen, or 0 when there are no targets; the Jaro kernels take it as a
    // bound for the whole batch.
    std::uint64_t longest = 0;
};

// Returns the query's byte view only when byte_view_kind gives a nonzero kind and the size lies in
// [min_length, max_length], with both ends inclusive. Levenshtein passes 1, so an empty query goes
// to the per-target loop; Jaro passes 0.
std::optional<ByteView> query_bytes(PyObject *query, std::uint64_t min_length,
                                    std::uint64_t max_length) {
    const int kind = byte_view_kind(query);
    if (kind == 0)
        return std::nullopt;
    const ByteView view = byte_view(query, kind);
    if (view.size < min_length || view.size > max_length)
        return std::nullopt;
    return view;
}

// Every target's byte view, or nothing as soon as one target is not byte-viewable or longer
// than max_length: one such target sends the whole call to the per-target loop.
std::optional<ByteTargets> target_bytes(const SequenceView &targets, std::uint64_t max_length) {
    ByteTargets out;
    // Sized up front so that slot i always belongs to target i, which is the order the kernels
    // write their results in and the order the top-k lists read them.
    out.data.resize(targets.size());
    out.lengths.resize(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const int kind = byte_view_kind(targets[i]);
        if (kind == 0)
            return std::nullopt;
        const ByteView view = byte_view(targets[i], kind);
        // The distance kernels pass UINT64_MAX, so for them this test never fails; the Jaro path
        // passes its kernel limit.
        if (view.size > max_length)
            return std::nullopt;
        out.data[i] = view.data;
        out.lengths[i] = view.size;
        if (view.size > out.longest)
            out.longest = view.size;
    }
    return out;
}

// Large calls let other Python threads run while the kernel works: query_length x count
// strictly above the threshold (written as a division so the product cannot overflow).
template <class Kernel>
void run_releasing_lock(std::uint64_t query_length, std::uint64_t count, Kernel &&kernel) {
    // With the threshold at 12000 and a 100-byte query the bound is 120: 121 targets release the
    // lock, but 120 do not, since 100 x 120 is not strictly above 12000. The query_length test
    // guards the division, so a zero-length query always runs with the lock held.
    if (query_length != 0 && count > many_target_release_threshold / query_length) {
        // The lock comes back when released leaves scope, before the function returns, so the
        // kernel may touch only the raw bytes and never Python objects.
        const ReleasedInterpreter released;
        kernel();
    } else {
        kernel();
    }
}

// Null when the active backend has no many-target kernels, which sends every call to the
// per-target loop.
const ManyTargetKernels *kernels() { return active_backend().many_target; }

// Distances from a kernel, with the byte lengths the normalised forms divide by.
struct KernelDistances {
    std::vector<std::int64_t> distances;
    std::uint64_t query_length;
    ByteTargets targets;
    ByteView query;

    // Turns each kernel distance into normalize_by_max_length of that distance, the query length
    // and that target's length; index i of the result stays matched to target i.
    std::vector<double> normalized() const {
        std::vector<double> out(distances.size());
        for (std::size_t i = 0; i < distances.size(); ++i)
            out[i] = normalize_by_max_length(static_cast<std::uint64_t>(distances[i]), query_length,
                                             targets.lengths[i]);
        return out;
    }
};

// Byte views of a query of 1 to max_query bytes and of every target, with a zeroed result
// vector; nothing when some side is not byte-viewable or the query length is out of range.
std::optional<KernelDistances> distance_kernel_inputs(PyObject *query, const SequenceView &targets,
                                                      std::uint64_t max_query) {
    // The minimum length of 1 means an empty query never reaches a distance kernel.
    std::optional<ByteView> q = query_bytes(query, 1, max_query);
    if (!q)
        return std::nullopt;
    std::optional<ByteTargets> bytes = target_bytes(targets, UINT64_MAX);
    if (!bytes)
        return std::nullopt;
    // The distances vector starts at zero, with one slot per target for the kernel to fill; the
    // query view is kept so that the kernel call can read its pointer.
    return KernelDistances{std::vector<std::int64_t>(targets.size()), q->size, std::move(*bytes),
                           *q};
}

// The Levenshtein kernel over byte inputs; nothing when the call belongs to the per-target
// loop (no kernels, an empty or over-long query, a target that is not byte-viewable).
std::optional<KernelDistances> levenshtein_kernel(PyObject *query, const SequenceView &targets,
                                                  std::int64_t cutoff) {
    const ManyTargetKernels *k = kernels();
    std::optional<KernelDistances> r;
    // The assignment inside the condition fills r only when kernels exist, because || stops at a
    // null table.
    if (!k || !(r = distance_kernel_inputs(query, targets, levenshtein_multi_target_max_query)))
        return std::nullopt;
    const ByteView &q = r->query;
    const std::uint64_t count = targets.size();
    std::vector<std::uint64_t> cutoffs;
    // A negative cutoff means none and yields a null cutoff array; otherwise every target gets the
    // same bound, e.g. cutoff 3 over 4 targets gives {3, 3, 3, 3}.
    if (cutoff >= 0)
        cutoffs.assign(count, static_cast<std::uint64_t>(cutoff));
    const std::uint64_t *cutoff_data = cutoff >= 0 ? cutoffs.data() : nullptr;
    // The lambda captures by reference; r, cutoffs and the target pointers outlive it, and the
    // SequenceView keeps the targets alive while the lock may be released.
    run_releasing_lock(q.size, count, [&] {
        k->levenshtein_multi_target(q.data, q.size, r->targets.data.data(),
                                    r->targets.lengths.data(), count, cutoff_data,
                                    r->distances.data());
    });
    return r;
}

// The restricted Damerau-Levenshtein kernel (one word: queries of 1 to 64 bytes), no cutoff.
std::optional<KernelDistances> damerau_levenshtein_kernel(PyObject *query,
                                                          const SequenceView &targets) {
    const ManyTargetKernels *k = kernels();
    std::optional<KernelDistances> r;
    // The same gate as Levenshtein, but with the Damerau-Levenshtein query limit; no cutoffs are
    // ever passed.
    if (!k ||
        !(r = distance_kernel_inputs(query, targets, damerau_levenshtein_multi_target_max_query)))
        return std::nullopt;
    const ByteView &q = r->query;
    const std::uint64_t count = targets.size();
    run_releasing_lock(q.size, count, [&] {
        k->damerau_levenshtein_multi_target(q.data, q.size, r->targets.data.data(),
                                            r->targets.lengths.data(), count, nullptr,
                                            r->distances.data());
    });
    return r;
}

// Query and targets for the Jaro kernels: every side byte-viewable and at most 256 bytes,
// and at least one target.
struct JaroInputs {
    ByteView query;
    ByteTargets targets;
};

// Unlike the distance path, an empty query is accepted but an empty target list is not: the
// byte-path callers read an empty result as "fall back", so zero targets simply take the
// per-target loop.
std::optional<JaroInputs> jaro_inputs(PyObject *query, const SequenceView &targets) {
    if (!kernels())
        return std::nullopt;
    const std::optional<ByteView> q = query_bytes(query, 0, jaro_multi_target_max_length);
    if (!q || targets.size() == 0)
        return std::nullopt;
    // Targets are also limited to the Jaro kernel maximum, so one long target sends the whole call
    // to the per-target loop.
    std::optional<ByteTargets> bytes = target_bytes(targets, jaro_multi_target_max_length);
    if (!bytes)
        return std::nullopt;
    return JaroInputs{*q, std::move(*bytes)};
}

} // namespace

std::vector<std::int64_t> compute_levenshtein_scores(PyObject *query, const SequenceView &targets,
                                                     std::int64_t cutoff) {
    // The kernel result when the inputs qualify; otherwise every target goes through
    // levenshtein_scores_per_target with the same cutoff.
    if (auto r = levenshtein_kernel(query, targets, cutoff))
        return std::move(r->distances);
    return levenshtein_scores_per_target(query, targets, cutoff);
}

std::vector<double> compute_levenshtein_normalized_scores(PyObject *query,
                                                          const SequenceView &targets,
                                                          std::int64_t cutoff) {
    // The same choice of path as above, with the kernel distances passed through normalized().
    if (auto r = levenshtein_kernel(query, targets, cutoff))
        return r->normalized();
    return levenshtein_normalized_scores_per_target(query, targets, cutoff);
}

NumpyResultArray<std::int64_t> levenshtein_scores(nb::handle query, nb::handle targets,
                                                  nb::handle score_cutoff) {
    // The cutoff is resolved first, then the backend check runs, and only then are the targets
    // wrapped in a SequenceView; the top-k forms below wrap the targets first.
    const std::int64_t cutoff = resolve_score_cutoff(score_cutoff);
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(compute_levenshtein_scores(query.ptr(), view, cutoff));
}

NumpyResultArray<double> levenshtein_normalized_scores(nb::handle query, nb::handle targets,
                                                       nb::handle score_cutoff) {
    const std::int64_t cutoff = resolve_score_cutoff(score_cutoff);
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(compute_levenshtein_normalized_scores(query.ptr(), view, cutoff));
}

nb::list levenshtein_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    ensure_backend_available();
    // Top-k runs with no cutoff (-1), so every target gets a full score before build_top_k_list
    // picks k of them. The integer forms pass false as its last argument, and the normalised and
    // Jaro forms pass true.
    return build_top_k_list(view.items(), compute_levenshtein_scores(query.ptr(), view, -1), k,
                            false);
}

nb::list levenshtein_normalized_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    ensure_backend_available();
    return build_top_k_list(view.items(),
                            compute_levenshtein_normalized_scores(query.ptr(), view, -1), k, true);
}

std::vector<std::int64_t> compute_damerau_levenshtein_scores(PyObject *query,
                                                             const SequenceView &targets) {
    if (auto r = damerau_levenshtein_kernel(query, targets))
        return std::move(r->distances);
    return damerau_levenshtein_scores_per_target(query, targets);
}

std::vector<double> compute_damerau_levenshtein_normalized_scores(PyObject *query,
                                                                  const SequenceView &targets) {
    if (auto r = damerau_levenshtein_kernel(query, targets))
        return r->normalized();
    return damerau_levenshtein_normalized_scores_per_target(query, targets);
}

NumpyResultArray<std::int64_t> damerau_levenshtein_scores(nb::handle query, nb::handle targets) {
    // There is no cutoff argument here, so the backend check is the first step.
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(compute_damerau_levenshtein_scores(query.ptr(), view));
}

NumpyResultArray<double> damerau_levenshtein_normalized_scores(nb::handle query,
                                                               nb::handle targets) {
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(compute_damerau_levenshtein_normalized_scores(query.ptr(), view));
}

nb::list damerau_levenshtein_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    ensure_backend_available();
    return build_top_k_list(view.items(), compute_damerau_levenshtein_scores(query.ptr(), view), k,
                            false);
}

nb::list damerau_levenshtein_normalized_top_k(nb::handle query, nb::handle targets,
                                              std::uint64_t k) {
    const SequenceView view(targets);
    ensure_backend_available();
    return build_top_k_list(
        view.items(), compute_damerau_levenshtein_normalized_scores(query.ptr(), view), k, true);
}

// The Jaro kernels never release the lock: they are cheap per target and the calls that
// reach them are short.
std::vector<double> jaro_similarities_bytes(PyObject *query, const SequenceView &targets) {
    // Returning {} hands the call to the per-target loop in jaro_similarity_scores.
    std::optional<JaroInputs> in = jaro_inputs(query, targets);
    if (!in)
        return {};
    std::vector<double> out(targets.size());
    // kernels() is non-null here because jaro_inputs checked it, and this call holds the
    // interpreter lock throughout.
    kernels()->jaro_multi_target(in->query.data, in->query.size, in->targets.data.data(),
                                 in->targets.lengths.data(), targets.size(), in->targets.longest,
                                 out.data());
    return out;
}

std::vector<double> jaro_winkler_similarities_bytes(PyObject *query, const SequenceView &targets,
                                                    std::uint64_t prefix_cap, double prefix_weight,
                                                    double prefix_threshold) {
    std::optional<JaroInputs> in = jaro_inputs(query, targets);
    if (!in)
        return {};
    std::vector<double> out(targets.size());
    // The same call as for Jaro plus the three prefix settings, passed in the kernel's order:
    // weight, threshold, cap.
    kernels()->jaro_winkler_multi_target(in->query.data, in->query.size, in->targets.data.data(),
                                         in->targets.lengths.data(), targets.size(),
                                         in->targets.longest, prefix_weight, prefix_threshold,
                                         prefix_cap, out.data());
    return out;
}

std::vector<double> jaro_similarity_scores(PyObject *query, const SequenceView &targets) {
    // An empty result means the byte path did not apply; with no targets, the per-target loop also
    // runs and returns its own result.
    std::vector<double> out = jaro_similarities_bytes(query, targets);
    if (out.empty())
        out = jaro_similarities_per_target(query, targets);
    return out;
}

std::vector<double> jaro_winkler_similarity_scores(PyObject *query, const SequenceView &targets,
                                                   std::uint64_t prefix_cap, double prefix_weight,
                                                   double prefix_threshold) {
    // This driver takes prefix_cap first, while both the entry function and the per-target
    // function take it last, so the arguments are reordered at each call.
    std::vector<double> out = jaro_winkler_similarities_bytes(query, targets, prefix_cap,
                                                              prefix_weight, prefix_threshold);
    if (out.empty())
        out = jaro_winkler_similarities_per_target(query, targets, prefix_weight, prefix_threshold,
                                                   prefix_cap);
    return out;
}

NumpyResultArray<double> jaro_similarities(nb::handle query, nb::handle targets) {
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(jaro_similarity_scores(query.ptr(), view));
}

NumpyResultArray<double> jaro_winkler_similarities(nb::handle query, nb::handle targets,
                                                   double prefix_weight, double prefix_threshold,
                                                   std::uint64_t prefix_cap) {
    ensure_backend_available();
    const SequenceView view(targets);
    return vector_to_ndarray(jaro_winkler_similarity_scores(query.ptr(), view, prefix_cap,
                                                            prefix_weight, prefix_threshold));
}

nb::list jaro_top_k(nb::handle query, nb::handle targets, std::uint64_t k) {
    const SequenceView view(targets);
    ensure_backend_available();
    // Scores come from the same byte-or-per-target choice as jaro_similarities, and true is
    // passed, as for the normalised distances.
    return build_top_k_list(view.items(), jaro_similarity_scores(query.ptr(), view), k, true);
}

nb::list jaro_winkler_top_k(nb::handle query, nb::handle targets, std::uint64_t k,
                            double prefix_weight, double prefix_threshold,
                            std::uint64_t prefix_cap) {
    const SequenceView view(targets);
    ensure_backend_available();
    return build_top_k_list(view.items(),
                            jaro_winkler_similarity_scores(query.ptr(), view, prefix_cap,
                                                           prefix_weight, prefix_threshold),
                            k, true);
}

} // namespace tarnwick
