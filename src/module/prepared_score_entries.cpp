// Prepared linear-gap score functions.
#include "module/prepared_score_entries.h"

#include <vector>

#include "frame/arguments.h"
#include "frame/backend.h"
#include "frame/errors.h"
#include "module/score_routes.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// The scores of a linear-only prepare function: the width, the gap values, the guard, then
// the linear-gaps error.
AlignmentScores linear_scores(std::int64_t match, std::int64_t mismatch, std::int64_t gap_score,
                              nb::handle gap_open_score, nb::handle gap_extend_score,
                              nb::handle width) {
    // Because the guard runs inside guarded_alignment_scores before the gap-model test, unequal
    // gap values on a failing guard get the guard's error, not the linear-gaps ValueError.
    const AlignmentScores scores = guarded_alignment_scores(
        match, mismatch, gap_score, gap_open_score, gap_extend_score, width);
    // The prepared builders in score_routes.cpp pass only s.gap_open to the engines, so an unequal
    // extend value would be lost; unequal values are refused here instead.
    if (!is_linear(scores.gap_model()))
        raise_linear_gaps_required();
    return scores;
}

// An empty state handle raises RuntimeError before any op dereferences prepared.state.get().
void ensure_state(const OpaqueState &state) {
    if (!state)
        raise_runtime_error("std::visit: variant is valueless");
}

// One body for local and global batch evaluation: Scores is a pointer to a PreparedBatchOps
// member, called on the state with an output buffer.
template <auto Scores> NumpyResultArray<std::int64_t> batch_scores(PreparedScoreBatch &prepared) {
    ensure_backend_available();
    ensure_state(prepared.state);
    // The buffer is sized by the state's own target count, so the op writes exactly that many
    // scores; zero targets give an empty array.
    std::vector<std::int64_t> scores(prepared.ops->target_count(prepared.state.get()));
    (prepared.ops->*Scores)(prepared.state.get(), scores.data());
    return vector_to_ndarray(std::move(scores));
}

} // namespace

PreparedScore prepare_smith_waterman_farrar_score(nb::handle query, nb::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_score, nb::handle gap_open_score,
                                                  nb::handle gap_extend_score, nb::handle width) {
    // linear_scores is an argument, so every score error is raised before
    // prepared_score_from_inputs reads query or target.
    return prepared_score_from_inputs(
        query, target,
        linear_scores(match, mismatch, gap_score, gap_open_score, gap_extend_score, width));
}

// The returned state later serves both smith_waterman_scores_prepared and
// needleman_wunsch_scores_prepared.
PreparedScoreBatch prepare_score_batch(nb::handle query, nb::handle targets, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap_score,
                                       nb::handle gap_open_score, nb::handle gap_extend_score,
                                       nb::handle width) {
    return prepared_score_batch_from_inputs(
        query, targets,
        linear_scores(match, mismatch, gap_score, gap_open_score, gap_extend_score, width));
}

std::int64_t smith_waterman_farrar_score_prepared(PreparedScore &prepared) {
    // The backend check runs again at each evaluation, not only when the object was prepared.
    ensure_backend_available();
    ensure_state(prepared.state);
    return prepared.ops->local_score(prepared.state.get());
}

NumpyResultArray<std::int64_t> smith_waterman_scores_prepared(PreparedScoreBatch &prepared) {
    return batch_scores<&PreparedBatchOps::local_scores>(prepared);
}

NumpyResultArray<std::int64_t> needleman_wunsch_scores_prepared(PreparedScoreBatch &prepared) {
    return batch_scores<&PreparedBatchOps::global_scores>(prepared);
}

} // namespace tarnwick
