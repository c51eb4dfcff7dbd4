// Routes of the affine-gap scores: encode the inputs as channel codes, run the engine of the
// kernel width the encoder chose, return the score(s). Callers resolve the arguments and run
// the processor guard first; every route reads its query and target(s) once.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

namespace tarnwick {

// Local score: the scalar kernel when a gap value is positive, the striped kernel otherwise.
std::int64_t smith_waterman_affine_score(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_open, std::int64_t gap_extend,
                                         std::uint32_t width);

// Local score by plain Gotoh dynamic programming (gaps from the border score gap_open).
std::int64_t smith_waterman_affine_score_scalar(nanobind::handle query, nanobind::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width);

// Local score by the striped kernel whatever the gap signs (a gap run from the border scores 0
// for its first symbol).
std::int64_t smith_waterman_affine_farrar_score(nanobind::handle query, nanobind::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width);

// Global score by the striped global kernels (padded, square or exact by the query's fit).
std::int64_t needleman_wunsch_affine_score(nanobind::handle query, nanobind::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap_open, std::int64_t gap_extend,
                                           std::uint32_t width);

// One query against every target under one channel alphabet and one profile, scores in target
// order; only for backends with batch states (_avx2).
std::vector<std::int64_t> smith_waterman_affine_scores_batch(
    nanobind::handle query, nanobind::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_open, std::int64_t gap_extend, std::uint32_t width);
std::vector<std::int64_t> needleman_wunsch_affine_scores_batch(
    nanobind::handle query, nanobind::handle targets, std::int64_t match, std::int64_t mismatch,
    std::int64_t gap_open, std::int64_t gap_extend, std::uint32_t width);

} // namespace tarnwick
