// Routes of the alignment scores: the engine chosen once from the kind, the gap values and what
// the backend has; then the encoding of the inputs, the engine of the encoding's kernel width,
// and the score(s). Callers resolve the arguments and run the processor guard first; every
// route reads its query and target(s) once.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/alignment_scores.h"
#include "profile/prepared_linear.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

enum class ScoreEngine : std::uint8_t {
    // Linear gaps on the generic token encoding: the closed form, then the anti-diagonal kernel
    // (the row kernels in _swar), both scoring a gap from the border.
    Tokens,
    // Linear gaps on the channel encoding: the closed form, then the striped kernel.
    StripedLinear,
    // Local affine gaps with a positive value: plain Gotoh on the channel codes, which scores a
    // gap from the border.
    ScalarAffine,
    // Affine gaps on the striped kernels (a local gap run from the border scores 0 for its
    // first symbol).
    StripedAffine,
};

struct ScoreRoute {
    AlignmentKind kind;
    ScoreEngine engine;
    // The combined score functions refuse a requested width below the storage width of a str
    // argument, as the token encoding does, before the channel encoding runs.
    bool storage_width_check = false;
    // A list scored as one batch over one profile of the query and every target.
    bool batch = false;
};

// The combined score functions: equal gap values take the linear route, others the affine one.
ScoreRoute score_route(AlignmentKind kind, const AlignmentScores &scores);
// Equal gap values: the token engine for a positive gap, and always in a backend with token
// linear scores; otherwise the striped kernel.
ScoreRoute linear_score_route(AlignmentKind kind, const AlignmentScores &scores);
// The local striped kernels whatever the gap signs.
ScoreRoute farrar_score_route(const AlignmentScores &scores);
// Any gap values, equal ones included, on the affine engines.
ScoreRoute affine_score_route(AlignmentKind kind, const AlignmentScores &scores);
// A list: one batch in a backend with batch states when no gap value is positive, then one
// channel alphabet holds the query and every target; otherwise `pair_route` target by target.
ScoreRoute list_route(ScoreRoute pair_route, const AlignmentScores &scores);

std::int64_t route_score(const ScoreRoute &route, nanobind::handle query, nanobind::handle target,
                         const AlignmentScores &scores);
// One query against every target of `targets`, scores in target order, on the batch engines of
// the route's engine; RuntimeError where the backend has none.
std::vector<std::int64_t> route_batch_scores(const ScoreRoute &route, nanobind::handle query,
                                             nanobind::handle targets,
                                             const AlignmentScores &scores);

// Prepared linear objects: the local one-target state, and the batch state that local and
// global evaluation share.
PreparedScore prepared_score_from_inputs(nanobind::handle query, nanobind::handle target,
                                         const AlignmentScores &scores);
PreparedScoreBatch prepared_score_batch_from_inputs(nanobind::handle query,
                                                    nanobind::handle targets,
                                                    const AlignmentScores &scores);

// The route of one engine.
template <ScoreEngine engine> ScoreRoute engine_route(AlignmentKind kind, const AlignmentScores &) {
    return {kind, engine};
}

// One pair, or one batch, of a fixed kind on the route `choose` picks.
template <AlignmentKind kind, auto choose>
std::int64_t routed_score(nanobind::handle query, nanobind::handle target,
                          const AlignmentScores &scores) {
    return route_score(choose(kind, scores), query, target, scores);
}
template <AlignmentKind kind, auto choose>
std::vector<std::int64_t> routed_batch_scores(nanobind::handle query, nanobind::handle targets,
                                              const AlignmentScores &scores) {
    return route_batch_scores(choose(kind, scores), query, targets, scores);
}

// The score routes by name: the kind, then the gap model (equal gap values for the linear
// ones) or the engine.
constexpr AlignmentKind local_kind = AlignmentKind::Local, global_kind = AlignmentKind::Global;
inline constexpr auto smith_waterman_linear_score = &routed_score<local_kind, &linear_score_route>;
inline constexpr auto needleman_wunsch_linear_score =
    &routed_score<global_kind, &linear_score_route>;
inline constexpr auto smith_waterman_affine_score = &routed_score<local_kind, &affine_score_route>;
inline constexpr auto needleman_wunsch_affine_score =
    &routed_score<global_kind, &affine_score_route>;
inline constexpr auto smith_waterman_linear_farrar_score =
    &routed_score<local_kind, &engine_route<ScoreEngine::StripedLinear>>;
inline constexpr auto smith_waterman_affine_farrar_score =
    &routed_score<local_kind, &engine_route<ScoreEngine::StripedAffine>>;
inline constexpr auto smith_waterman_affine_score_scalar =
    &routed_score<local_kind, &engine_route<ScoreEngine::ScalarAffine>>;
inline constexpr auto smith_waterman_linear_scores_batch =
    &routed_batch_scores<local_kind, &engine_route<ScoreEngine::StripedLinear>>;
inline constexpr auto needleman_wunsch_linear_scores_batch =
    &routed_batch_scores<global_kind, &engine_route<ScoreEngine::StripedLinear>>;
inline constexpr auto smith_waterman_affine_scores_batch =
    &routed_batch_scores<local_kind, &engine_route<ScoreEngine::StripedAffine>>;
inline constexpr auto needleman_wunsch_affine_scores_batch =
    &routed_batch_scores<global_kind, &engine_route<ScoreEngine::StripedAffine>>;

} // namespace tarnwick
