// Prepare and evaluate entries of the affine score objects: width, gap resolution, the
// processor guard, then one encoding and the module's engines.
#include "module/prepared_affine_score.h"

#include <vector>

#include "frame/arguments.h"
#include "frame/backend.h"
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"
#include "score/affine_score_engines.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

const AffineScoreEngines &engines() { return *active_backend().affine_score; }

// Width, then the gap values, then the guard; then one encoding of the inputs (a pair or a
// query with its targets) and the engine's state built from it.
template <class Encode, class Maker>
OpaqueState prepared_state(Encode encode, Maker maker, const OpaqueStateOps *ops,
                           nb::handle query, nb::handle second, std::int64_t match,
                           std::int64_t mismatch, std::int64_t gap_score,
                           nb::handle gap_open_score, nb::handle gap_extend_score,
                           nb::handle width) {
    const std::uint32_t requested = resolve_width(width);
    const GapScores gaps = resolve_gap_scores(gap_score, gap_open_score, gap_extend_score);
    ensure_backend_available();
    const auto encoded =
        encode(query, second, match, mismatch, gaps.gap_open, gaps.gap_extend, requested);
    return OpaqueState(ops, maker(encoded, match, mismatch, gaps.gap_open, gaps.gap_extend));
}

template <class Maker>
PreparedAffineScore prepare_pair(Maker maker, nb::handle query, nb::handle target,
                                 std::int64_t match, std::int64_t mismatch,
                                 std::int64_t gap_score, nb::handle gap_open_score,
                                 nb::handle gap_extend_score, nb::handle width) {
    return {prepared_state(&farrar_preprocess_pair, maker, engines().prepared_ops, query, target,
                           match, mismatch, gap_score, gap_open_score, gap_extend_score, width)};
}

template <class Maker>
PreparedAffineScoreBatch prepare_batch(Maker maker, nb::handle query, nb::handle targets,
                                       std::int64_t match, std::int64_t mismatch,
                                       std::int64_t gap_score, nb::handle gap_open_score,
                                       nb::handle gap_extend_score, nb::handle width) {
    return {prepared_state(&farrar_preprocess_batch, maker, engines().prepared_batch_ops, query,
                           targets, match, mismatch, gap_score, gap_open_score,
                           gap_extend_score, width)};
}

// The guard first (a wrong argument has already failed in the binding), then the state.
void *evaluated_state(const OpaqueState &state) {
    ensure_backend_available();
    if (!state)
        raise_runtime_error("std::visit: variant is valueless");
    return state.get();
}

NumpyResultArray<std::int64_t> batch_scores(PreparedAffineScoreBatch &prepared,
                                            void (*score)(void *, std::int64_t *)) {
    void *state = evaluated_state(prepared.state);
    std::vector<std::int64_t> scores(engines().prepared_batch_targets(state));
    score(state, scores.data());
    return vector_to_ndarray(std::move(scores));
}

} // namespace

PreparedAffineScore prepare_smith_waterman_affine_score(nb::handle query, nb::handle target,
                                                        std::int64_t match,
                                                        std::int64_t mismatch,
                                                        std::int64_t gap_score,
                                                        nb::handle gap_open_score,
                                                        nb::handle gap_extend_score,
                                                        nb::handle width) {
    return prepare_pair(engines().make_prepared_affine_score, query, target, match, mismatch,
                        gap_score, gap_open_score, gap_extend_score, width);
}

PreparedAffineScore prepare_needleman_wunsch_affine_score(nb::handle query, nb::handle target,
                                                          std::int64_t match,
                                                          std::int64_t mismatch,
                                                          std::int64_t gap_score,
                                                          nb::handle gap_open_score,
                                                          nb::handle gap_extend_score,
                                                          nb::handle width) {
    return prepare_pair(engines().make_prepared_nw_affine_score, query, target, match, mismatch,
                        gap_score, gap_open_score, gap_extend_score, width);
}

std::int64_t smith_waterman_affine_score_prepared(PreparedAffineScore &prepared) {
    void *state = evaluated_state(prepared.state);
    return engines().score_prepared_affine(state);
}

std::int64_t needleman_wunsch_affine_score_prepared(PreparedAffineScore &prepared) {
    void *state = evaluated_state(prepared.state);
    return engines().score_prepared_nw_affine(state);
}

PreparedAffineScoreBatch prepare_smith_waterman_affine_scores(
    nb::handle query, nb::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_score, nb::handle gap_open_score, nb::handle gap_extend_score,
    nb::handle width) {
    return prepare_batch(engines().make_prepared_affine_score_batch, query, targets, match,
                         mismatch, gap_score, gap_open_score, gap_extend_score, width);
}

PreparedAffineScoreBatch prepare_needleman_wunsch_affine_scores(
    nb::handle query, nb::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_score, nb::handle gap_open_score, nb::handle gap_extend_score,
    nb::handle width) {
    return prepare_batch(engines().make_prepared_nw_affine_score_batch, query, targets, match,
                         mismatch, gap_score, gap_open_score, gap_extend_score, width);
}

NumpyResultArray<std::int64_t> smith_waterman_affine_scores_prepared(
    PreparedAffineScoreBatch &prepared) {
    return batch_scores(prepared, engines().score_prepared_affine_batch);
}

NumpyResultArray<std::int64_t> needleman_wunsch_affine_scores_prepared(
    PreparedAffineScoreBatch &prepared) {
    return batch_scores(prepared, engines().score_prepared_nw_affine_batch);
}

} // namespace tarnwick
