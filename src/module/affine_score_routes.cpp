// Routes of the affine-gap scores.
#include "module/affine_score_routes.h"

#include "frame/backend.h"
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"
#include "score/affine_scalar_score.h"
#include "score/affine_score_engines.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Looks up the active backend's striped affine score table and raises when it is absent; the
// striped routes call it before encoding, so a backend without the table fails before any input is
// read.
const AffineScoreEngines &engines() {
    const AffineScoreEngines *table = active_backend().affine_score;
    if (!table)
        raise_runtime_error("this backend has no striped affine score engines");
    return *table;
}

// Converts the four score values to the cell type T chosen from the pair's width and runs the
// scalar kernel over the encoded query and target channels.
template <class T> std::int64_t scalar_score(const FarrarPair &pair, std::int64_t match,
                                             std::int64_t mismatch, std::int64_t gap_open,
                                             std::int64_t gap_extend) {
    return sw_affine_scalar_score<T>(pair.query_channels.data(), pair.query_channels.size(),
                                     pair.target_channels.data(), pair.target_channels.size(),
                                     T(match), T(mismatch), T(gap_open), T(gap_extend));
}

using BatchEngine = void (*)(const FarrarBatch &, std::int64_t, std::int64_t, std::int64_t,
                             std::int64_t, std::int64_t *);

// Shared body of the two batch routes: the engine pointer is checked before the batch is encoded,
// so a missing batch engine fails without reading the inputs.
std::vector<std::int64_t> batch_scores(BatchEngine engine, nb::handle query, nb::handle targets,
                                       std::int64_t match, std::int64_t mismatch,
                                       std::int64_t gap_open, std::int64_t gap_extend,
                                       std::uint32_t width) {
    if (!engine)
        raise_runtime_error("this backend has no batch affine score engines");
    const FarrarBatch batch =
        farrar_preprocess_batch(query, targets, match, mismatch, gap_open, gap_extend, width);
    // One slot per encoded target; the engine writes each target's score into its slot, so the
    // result keeps target order.
    std::vector<std::int64_t> scores(batch.target_channels.size());
    engine(batch, match, mismatch, gap_open, gap_extend, scores.data());
    return scores;
}

} // namespace

// Any positive gap value picks the scalar kernel: gap_open 2 with gap_extend -1 goes scalar, while
// gap_open -3 with gap_extend -1, or both 0, goes striped.
std::int64_t smith_waterman_affine_score(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend, std::uint32_t width) {
    if (gap_open > 0 || gap_extend > 0)
        return smith_waterman_affine_score_scalar(query, target, match, mismatch, gap_open,
                                                  gap_extend, width);
    return smith_waterman_affine_farrar_score(query, target, match, mismatch, gap_open,
                                              gap_extend, width);
}

std::int64_t smith_waterman_affine_score_scalar(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    // Dispatches on the width the encoder picked for the pair; only 8, 16, 32 and 64 have a
    // kernel, and any other width raises.
    switch (pair.width) {
    case 8:
        return scalar_score<std::int8_t>(pair, match, mismatch, gap_open, gap_extend);
    case 16:
        return scalar_score<std::int16_t>(pair, match, mismatch, gap_open, gap_extend);
    case 32:
        return scalar_score<std::int32_t>(pair, match, mismatch, gap_open, gap_extend);
    case 64:
        return scalar_score<std::int64_t>(pair, match, mismatch, gap_open, gap_extend);
    }
    raise_runtime_error("unsupported profile traceback width");
}

std::int64_t smith_waterman_affine_farrar_score(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width) {
    // The table is fetched before encoding so that a backend without it raises first.
    const AffineScoreEngines &table = engines();
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return table.sw_affine_farrar_score(pair, match, mismatch, gap_open, gap_extend);
}

// Global scores always take the striped engine, whatever the gap signs.
std::int64_t needleman_wunsch_affine_score(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap_open, std::int64_t gap_extend,
                                           std::uint32_t width) {
    const AffineScoreEngines &table = engines();
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return table.nw_affine_farrar_score(pair, match, mismatch, gap_open, gap_extend);
}

std::vector<std::int64_t> smith_waterman_affine_scores_batch(
    nb::handle query, nb::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_open, std::int64_t gap_extend, std::uint32_t width) {
    // engines() runs while the arguments are evaluated, so a missing table raises here;
    // batch_scores then checks the table's batch entry itself.
    return batch_scores(engines().sw_affine_farrar_batch, query, targets, match, mismatch,
                        gap_open, gap_extend, width);
}

std::vector<std::int64_t> needleman_wunsch_affine_scores_batch(
    nb::handle query, nb::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_open, std::int64_t gap_extend, std::uint32_t width) {
    // Same as the local batch, with the global batch entry of the table.
    return batch_scores(engines().nw_affine_farrar_batch, query, targets, match, mismatch,
                        gap_open, gap_extend, width);
}

} // namespace tarnwick
