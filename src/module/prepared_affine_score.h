// The prepared affine score objects and the entry functions that make and evaluate them.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "frame/numpy_result.h"
#include "profile/opaque_state.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

// One query against one target: the striped affine state of the width the encoder chose, built
// by the module's instruction set (with the global border column when prepared for global
// scores). Copies are deep; a moved-from object holds nothing.
struct PreparedAffineScore {
    OpaqueState state;
};

// One query against many targets: one profile over the union alphabet, each target's rows.
struct PreparedAffineScoreBatch {
    OpaqueState state;
};

// One template over the kind each, instantiated for both in prepared_affine_score.cpp:
// _prepare_smith_waterman_affine_score (and its Farrar twin), _prepare_needleman_wunsch_
// affine_score, their evaluations, and the same for the batch objects.
template <AlignmentKind kind>
PreparedAffineScore prepare_affine_score(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nanobind::handle gap_open_score,
                                         nanobind::handle gap_extend_score, nanobind::handle width);
template <AlignmentKind kind> std::int64_t affine_score_prepared(PreparedAffineScore &prepared);

template <AlignmentKind kind>
PreparedAffineScoreBatch
prepare_affine_scores(nanobind::handle query, nanobind::handle targets, std::int64_t match,
                      std::int64_t mismatch, std::int64_t gap_score,
                      nanobind::handle gap_open_score, nanobind::handle gap_extend_score,
                      nanobind::handle width);
template <AlignmentKind kind>
NumpyResultArray<std::int64_t> affine_scores_prepared(PreparedAffineScoreBatch &prepared);

} // namespace tarnwick
