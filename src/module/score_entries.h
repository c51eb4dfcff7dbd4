// Python bodies of the score functions: each resolves the width and the gap values, runs the
// processor guard and scores on the route that its kind and the gap values choose; lists go to
// one batch over one profile when no gap value is positive (in modules with batch states) and
// target by target otherwise. One template over the kind each, instantiated in
// score_entries.cpp: `farrar` makes the local functions that take the striped kernels whatever
// the gap signs (smith_waterman_farrar_score, smith_waterman_farrar_scores).
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "frame/numpy_result.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

// smith_waterman_score, needleman_wunsch_score, smith_waterman_farrar_score.
template <AlignmentKind kind, bool farrar = false>
std::int64_t alignment_score(nanobind::handle query, nanobind::handle target, std::int64_t match,
                             std::int64_t mismatch, std::int64_t gap_score,
                             nanobind::handle gap_open_score, nanobind::handle gap_extend_score,
                             nanobind::handle width);

// smith_waterman_scores, needleman_wunsch_scores, smith_waterman_farrar_scores.
template <AlignmentKind kind, bool farrar = false>
NumpyResultArray<std::int64_t>
alignment_scores(nanobind::handle query, nanobind::handle targets, std::int64_t match,
                 std::int64_t mismatch, std::int64_t gap_score, nanobind::handle gap_open_score,
                 nanobind::handle gap_extend_score, nanobind::handle width);

// The targets are read before anything else; the list holds the targets themselves.
nanobind::list smith_waterman_top_k(nanobind::handle query, nanobind::handle targets,
                                    std::uint64_t k, std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_score, nanobind::handle gap_open_score,
                                    nanobind::handle gap_extend_score, nanobind::handle width);

} // namespace tarnwick
