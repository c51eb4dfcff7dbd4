// The score functions over the score routes.
#include "module/score_entries.h"

#include <optional>
#include <vector>

#include "frame/arguments.h"
#include "frame/backend.h"
#include "frame/sequence_view.h"
#include "metrics/top_k.h"
#include "module/score_routes.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// With farrar the kind is ignored and the route is always local striped; otherwise score_route
// picks linear or affine from the gap values.
ScoreRoute pair_route(AlignmentKind kind, bool farrar, const AlignmentScores &scores) {
    return farrar ? farrar_score_route(scores) : score_route(kind, scores);
}

// One score per target, the guard before each; the query is held once, after the first
// guard, so that a one-shot iterable serves every target.
std::vector<std::int64_t> scores_each(const ScoreRoute &route, nb::handle query,
                                      const SequenceView &targets, const AlignmentScores &s) {
    std::vector<std::int64_t> scores;
    scores.reserve(targets.size());
    // Empty until the first target, so with zero targets the query is never read and no guard
    // runs.
    std::optional<InputHold> held;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // The guard runs once per target; a failure stops the loop and discards the scores
        // gathered so far.
        ensure_backend_available();
        if (!held)
            held.emplace(query, "query");
        // held->get() is the query read once, so every target is scored against the same held
        // value.
        scores.push_back(route_score(route, held->get(), targets[i], s));
    }
    return scores;
}

} // namespace

template <AlignmentKind kind, bool farrar>
std::int64_t alignment_score(nb::handle query, nb::handle target, std::int64_t match,
                             std::int64_t mismatch, std::int64_t gap_score,
                             nb::handle gap_open_score, nb::handle gap_extend_score,
                             nb::handle width) {
    // The single-pair function runs the guard up front; the list functions below resolve without
    // it and guard later, per batch or per target.
    const AlignmentScores s = guarded_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    return route_score(pair_route(kind, farrar, s), query, target, s);
}

template <AlignmentKind kind, bool farrar>
NumpyResultArray<std::int64_t> alignment_scores(nb::handle query, nb::handle targets,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_score, nb::handle gap_open_score,
                                                nb::handle gap_extend_score, nb::handle width) {
    const AlignmentScores s = resolve_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    // batch is set only for a striped engine, a backend with batch states and no positive gap
    // value.
    const ScoreRoute route = list_route(pair_route(kind, farrar, s), s);
    if (route.batch) {
        ensure_backend_available();
        // The batch engines read the targets handle themselves; no SequenceView is built on this
        // branch.
        return vector_to_ndarray(route_batch_scores(route, query, targets, s));
    }
    // On the per-target branch the targets are read through a SequenceView, which scores_each
    // indexes one by one.
    const SequenceView view(targets);
    return vector_to_ndarray(scores_each(route, query, view, s));
}

nb::list smith_waterman_top_k(nb::handle query, nb::handle targets, std::uint64_t k,
                              std::int64_t match, std::int64_t mismatch, std::int64_t gap_score,
                              nb::handle gap_open_score, nb::handle gap_extend_score,
                              nb::handle width) {
    // The view is built before the scores are resolved, so the targets are read first and frozen.
    const SequenceView view(targets);
    const AlignmentScores s = resolve_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    // Always local through score_route, so top-k follows the combined routing (linear or affine by
    // the gap values), never the Farrar route.
    const ScoreRoute route = list_route(score_route(AlignmentKind::Local, s), s);
    std::vector<std::int64_t> scores;
    // The batch reads the frozen targets, so every score belongs to the item it is listed with.
    if (route.batch) {
        ensure_backend_available();
        // The frozen tuple is passed instead of the original targets, so an iterator already
        // consumed by the view is not read a second time.
        scores = route_batch_scores(route, query, view.tuple(), s);
    } else {
        scores = scores_each(route, query, view, s);
    }
    // view.items() and scores are in the same order, so each score stays with its own target.
    return build_top_k_list(view.items(), scores, k, true);
}

// The templates are defined only in this file, so each kind and farrar pair used elsewhere must be
// instantiated here; Global with farrar = true is not instantiated.
#define TARNWICK_INSTANTIATE(kind, farrar)                                                         \
    template std::int64_t alignment_score<kind, farrar>(nb::handle, nb::handle, std::int64_t,      \
                                                        std::int64_t, std::int64_t, nb::handle,    \
                                                        nb::handle, nb::handle);                   \
    template NumpyResultArray<std::int64_t> alignment_scores<kind, farrar>(                        \
        nb::handle, nb::handle, std::int64_t, std::int64_t, std::int64_t, nb::handle, nb::handle,  \
        nb::handle);
TARNWICK_INSTANTIATE(AlignmentKind::Local, false)
TARNWICK_INSTANTIATE(AlignmentKind::Global, false)
TARNWICK_INSTANTIATE(AlignmentKind::Local, true)
#undef TARNWICK_INSTANTIATE

} // namespace tarnwick
