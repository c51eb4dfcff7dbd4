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

// The affine engine table of the active backend, read on each call like the linear one.
const AffineScoreEngines &engines() { return *active_backend().affine_score; }

constexpr bool local(AlignmentKind kind) { return kind == AlignmentKind::Local; }

// The guard first (a wrong argument has already failed in the binding), then the state.
void *evaluated_state(const OpaqueState &state) {
    // The guard runs before the state is touched. A moved-from object holds an empty state, which
    // is refused here with a runtime error.
    ensure_backend_available();
    if (!state)
        raise_runtime_error("std::visit: variant is valueless");
    return state.get();
}

} // namespace

// The table is taken first, then the gap values and width are resolved into one AlignmentScores.
// The pair is encoded once, and the kind picks the local or the global maker. The new state is
// stored together with the table's prepared_ops.
template <AlignmentKind kind>
PreparedAffineScore prepare_affine_score(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_score,
                                         nb::handle gap_open_score, nb::handle gap_extend_score,
                                         nb::handle width) {
    const AffineScoreEngines &table = engines();
    const AlignmentScores s = guarded_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    const auto make =
        local(kind) ? table.make_prepared_affine_score : table.make_prepared_nw_affine_score;
    return {
        OpaqueState(table.prepared_ops, make(pair, s.match, s.mismatch, s.gap_open, s.gap_extend))};
}

// Evaluation reads only the stored state; the kind must match the one used to prepare it, since it
// picks the local or the global scorer.
template <AlignmentKind kind> std::int64_t affine_score_prepared(PreparedAffineScore &prepared) {
    void *state = evaluated_state(prepared.state);
    return (local(kind) ? engines().score_prepared_affine
                        : engines().score_prepared_nw_affine)(state);
}

// Batch form of the same order: resolve the scores, encode the query against all targets once,
// build the state with the batch ops.
template <AlignmentKind kind>
PreparedAffineScoreBatch prepare_affine_scores(nb::handle query, nb::handle targets,
                                               std::int64_t match, std::int64_t mismatch,
                                               std::int64_t gap_score, nb::handle gap_open_score,
                                               nb::handle gap_extend_score, nb::handle width) {
    const AffineScoreEngines &table = engines();
    const AlignmentScores s = guarded_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    const FarrarBatch batch = farrar_preprocess_batch(query, targets, s);
    const auto make = local(kind) ? table.make_prepared_affine_score_batch
                                  : table.make_prepared_nw_affine_score_batch;
    return {OpaqueState(table.prepared_batch_ops,
                        make(batch, s.match, s.mismatch, s.gap_open, s.gap_extend))};
}

template <AlignmentKind kind>
NumpyResultArray<std::int64_t> affine_scores_prepared(PreparedAffineScoreBatch &prepared) {
    void *state = evaluated_state(prepared.state);
    const AffineScoreEngines &table = engines();
    // The vector is sized by the number of targets the state reports. The scorer fills one slot
    // per target, and the vector is then moved into a NumPy array.
    std::vector<std::int64_t> scores(table.prepared_batch_targets(state));
    (local(kind) ? table.score_prepared_affine_batch
                 : table.score_prepared_nw_affine_batch)(state, scores.data());
    return vector_to_ndarray(std::move(scores));
}

// Instantiates all four entry points for one kind. The templates are defined only in this file, so
// only the kinds instantiated here can be linked.
#define TARNWICK_INSTANTIATE(kind)                                                                 \
    template PreparedAffineScore prepare_affine_score<kind>(nb::handle, nb::handle, std::int64_t,  \
                                                            std::int64_t, std::int64_t,            \
                                                            nb::handle, nb::handle, nb::handle);   \
    template std::int64_t affine_score_prepared<kind>(PreparedAffineScore &);                      \
    template PreparedAffineScoreBatch prepare_affine_scores<kind>(                                 \
        nb::handle, nb::handle, std::int64_t, std::int64_t, std::int64_t, nb::handle, nb::handle,  \
        nb::handle);                                                                               \
    template NumpyResultArray<std::int64_t> affine_scores_prepared<kind>(                          \
        PreparedAffineScoreBatch &);
// Both kinds, local and global, are instantiated.
TARNWICK_INSTANTIATE(AlignmentKind::Local)
TARNWICK_INSTANTIATE(AlignmentKind::Global)
#undef TARNWICK_INSTANTIATE

} // namespace tarnwick
