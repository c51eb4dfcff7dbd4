// Combined local and global score functions over the linear and the affine routes.
#include "module/score_entries.h"

#include <optional>
#include <vector>

#include "frame/arguments.h"
#include "frame/backend.h"
#include "frame/sequence_view.h"
#include "metrics/top_k.h"
#include "module/affine_score_routes.h"
#include "module/linear_score_routes.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

struct ScoreOptions {
    std::uint32_t width;
    GapScores gaps;
};

ScoreOptions resolve_options(nb::handle width, std::int64_t gap_score, nb::handle gap_open_score,
                             nb::handle gap_extend_score) {
    const std::uint32_t requested = resolve_width(width);
    return {requested, resolve_gap_scores(gap_score, gap_open_score, gap_extend_score)};
}

// Lists are scored over one profile only in modules with batch states, and only when no gap
// value is positive: then one channel alphabet holds the query and every target.
bool batch_route(const GapScores &gaps) {
    return active_backend().has.batch_states && gaps.gap_open <= 0 && gaps.gap_extend <= 0;
}

using PairScore = std::int64_t (*)(nb::handle, nb::handle, std::int64_t, std::int64_t,
                                   std::int64_t, std::int64_t, std::uint32_t);
using BatchScores = std::vector<std::int64_t> (*)(nb::handle, nb::handle, std::int64_t,
                                                  std::int64_t, std::int64_t, std::int64_t,
                                                  std::uint32_t);

template <auto linear, auto affine>
std::int64_t pair_score(nb::handle query, nb::handle target, std::int64_t match,
                        std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                        std::uint32_t width) {
    if (gap_open == gap_extend)
        return linear(query, target, match, mismatch, gap_open, width);
    return affine(query, target, match, mismatch, gap_open, gap_extend, width);
}

constexpr PairScore local_score =
    &pair_score<&smith_waterman_linear_score, &smith_waterman_affine_score>;
constexpr PairScore global_score =
    &pair_score<&needleman_wunsch_linear_score, &needleman_wunsch_affine_score>;
constexpr PairScore local_farrar_score =
    &pair_score<&smith_waterman_linear_farrar_score, &smith_waterman_affine_farrar_score>;

template <auto linear, auto affine>
std::vector<std::int64_t> batch_scores(nb::handle query, nb::handle targets, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap_open,
                                       std::int64_t gap_extend, std::uint32_t width) {
    if (gap_open == gap_extend)
        return linear(query, targets, match, mismatch, gap_open, width);
    return affine(query, targets, match, mismatch, gap_open, gap_extend, width);
}

constexpr BatchScores local_batch =
    &batch_scores<&smith_waterman_linear_scores_batch, &smith_waterman_affine_scores_batch>;
constexpr BatchScores global_batch =
    &batch_scores<&needleman_wunsch_linear_scores_batch, &needleman_wunsch_affine_scores_batch>;

std::int64_t single_pair(PairScore score, nb::handle query, nb::handle target,
                         std::int64_t match, std::int64_t mismatch, std::int64_t gap_score,
                         nb::handle gap_open_score, nb::handle gap_extend_score,
                         nb::handle width) {
    const ScoreOptions o = resolve_options(width, gap_score, gap_open_score, gap_extend_score);
    ensure_backend_available();
    return score(query, target, match, mismatch, o.gaps.gap_open, o.gaps.gap_extend, o.width);
}

// One score per target, the guard before each; the query is held once, after the first
// guard, so that a one-shot iterable serves every target.
std::vector<std::int64_t> scores_each(PairScore score, nb::handle query,
                                      const SequenceView &targets, std::int64_t match,
                                      std::int64_t mismatch, const ScoreOptions &o) {
    std::vector<std::int64_t> scores;
    scores.reserve(targets.size());
    std::optional<InputHold> held;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        ensure_backend_available();
        if (!held)
            held.emplace(query, "query");
        scores.push_back(score(held->get(), targets[i], match, mismatch, o.gaps.gap_open,
                               o.gaps.gap_extend, o.width));
    }
    return scores;
}

NumpyResultArray<std::int64_t> score_list(PairScore score, BatchScores batch, nb::handle query,
                                          nb::handle targets, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap_score,
                                          nb::handle gap_open_score,
                                          nb::handle gap_extend_score, nb::handle width) {
    const ScoreOptions o = resolve_options(width, gap_score, gap_open_score, gap_extend_score);
    if (batch_route(o.gaps)) {
        ensure_backend_available();
        return vector_to_ndarray(batch(query, targets, match, mismatch, o.gaps.gap_open,
                                       o.gaps.gap_extend, o.width));
    }
    const SequenceView view(targets);
    return vector_to_ndarray(scores_each(score, query, view, match, mismatch, o));
}

} // namespace

std::int64_t smith_waterman_score(nb::handle query, nb::handle target, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap_score,
                                  nb::handle gap_open_score, nb::handle gap_extend_score,
                                  nb::handle width) {
    return single_pair(local_score, query, target, match, mismatch, gap_score, gap_open_score,
                       gap_extend_score, width);
}

std::int64_t needleman_wunsch_score(nb::handle query, nb::handle target, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap_score,
                                    nb::handle gap_open_score, nb::handle gap_extend_score,
                                    nb::handle width) {
    return single_pair(global_score, query, target, match, mismatch, gap_score, gap_open_score,
                       gap_extend_score, width);
}

std::int64_t smith_waterman_farrar_score(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_score,
                                         nb::handle gap_open_score, nb::handle gap_extend_score,
                                         nb::handle width) {
    return single_pair(local_farrar_score, query, target, match, mismatch, gap_score,
                       gap_open_score, gap_extend_score, width);
}

NumpyResultArray<std::int64_t> smith_waterman_scores(nb::handle query, nb::handle targets,
                                                     std::int64_t match, std::int64_t mismatch,
                                                     std::int64_t gap_score,
                                                     nb::handle gap_open_score,
                                                     nb::handle gap_extend_score,
                                                     nb::handle width) {
    return score_list(local_score, local_batch, query, targets, match, mismatch, gap_score,
                      gap_open_score, gap_extend_score, width);
}

NumpyResultArray<std::int64_t> needleman_wunsch_scores(nb::handle query, nb::handle targets,
                                                       std::int64_t match, std::int64_t mismatch,
                                                       std::int64_t gap_score,
                                                       nb::handle gap_open_score,
                                                       nb::handle gap_extend_score,
                                                       nb::handle width) {
    return score_list(global_score, global_batch, query, targets, match, mismatch, gap_score,
                      gap_open_score, gap_extend_score, width);
}

NumpyResultArray<std::int64_t> smith_waterman_farrar_scores(nb::handle query, nb::handle targets,
                                                            std::int64_t match,
                                                            std::int64_t mismatch,
                                                            std::int64_t gap_score,
                                                            nb::handle gap_open_score,
                                                            nb::handle gap_extend_score,
                                                            nb::handle width) {
    return score_list(local_farrar_score, local_batch, query, targets, match, mismatch,
                      gap_score, gap_open_score, gap_extend_score, width);
}

nb::list smith_waterman_top_k(nb::handle query, nb::handle targets, std::uint64_t k,
                              std::int64_t match, std::int64_t mismatch, std::int64_t gap_score,
                              nb::handle gap_open_score, nb::handle gap_extend_score,
                              nb::handle width) {
    const SequenceView view(targets);
    const ScoreOptions o = resolve_options(width, gap_score, gap_open_score, gap_extend_score);
    std::vector<std::int64_t> scores;
    // The batch reads the frozen targets, so every score belongs to the item it is listed with.
    if (batch_route(o.gaps)) {
        ensure_backend_available();
        scores = local_batch(query, view.tuple(), match, mismatch, o.gaps.gap_open,
                             o.gaps.gap_extend, o.width);
    } else {
        scores = scores_each(local_score, query, view, match, mismatch, o);
    }
    return build_top_k_list(view.items(), scores, k, true);
}

} // namespace tarnwick
