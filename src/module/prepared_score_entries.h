// Python bodies of the prepared linear-gap score functions: the prepare functions, which
// encode and build once, and the evaluate functions, which only run kernels.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "frame/numpy_result.h"
#include "profile/prepared_linear.h"

namespace tarnwick {

// Width, gap values, then (unequal gaps) the guard and the linear-gaps ValueError, else the
// guard and the build.
PreparedScore prepare_smith_waterman_farrar_score(nanobind::handle query, nanobind::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_score,
                                                  nanobind::handle gap_open_score,
                                                  nanobind::handle gap_extend_score,
                                                  nanobind::handle width);
// The batch object of _prepare_smith_waterman_scores, _prepare_smith_waterman_farrar_scores and
// _prepare_needleman_wunsch_scores: one state serves local and global evaluation.
PreparedScoreBatch prepare_score_batch(nanobind::handle query, nanobind::handle targets,
                                       std::int64_t match, std::int64_t mismatch,
                                       std::int64_t gap_score, nanobind::handle gap_open_score,
                                       nanobind::handle gap_extend_score, nanobind::handle width);

std::int64_t smith_waterman_farrar_score_prepared(PreparedScore &prepared);
NumpyResultArray<std::int64_t> smith_waterman_scores_prepared(PreparedScoreBatch &prepared);
NumpyResultArray<std::int64_t> needleman_wunsch_scores_prepared(PreparedScoreBatch &prepared);

} // namespace tarnwick
