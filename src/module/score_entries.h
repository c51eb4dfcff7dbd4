// Python bodies of the combined score functions: each resolves the width and the gap values,
// runs the processor guard and routes to the linear or the affine engines; lists go to one
// batch over one profile when no gap value is positive (in modules with batch engines) and
// target by target otherwise.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "frame/numpy_result.h"

namespace tarnwick {

std::int64_t smith_waterman_score(nanobind::handle query, nanobind::handle target,
                                  std::int64_t match, std::int64_t mismatch,
                                  std::int64_t gap_score, nanobind::handle gap_open_score,
                                  nanobind::handle gap_extend_score, nanobind::handle width);
std::int64_t needleman_wunsch_score(nanobind::handle query, nanobind::handle target,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_score, nanobind::handle gap_open_score,
                                    nanobind::handle gap_extend_score, nanobind::handle width);
// The striped local kernels whatever the gap signs.
std::int64_t smith_waterman_farrar_score(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nanobind::handle gap_open_score,
                                         nanobind::handle gap_extend_score,
                                         nanobind::handle width);

NumpyResultArray<std::int64_t>
smith_waterman_scores(nanobind::handle query, nanobind::handle targets, std::int64_t match,
                      std::int64_t mismatch, std::int64_t gap_score,
                      nanobind::handle gap_open_score, nanobind::handle gap_extend_score,
                      nanobind::handle width);
NumpyResultArray<std::int64_t>
needleman_wunsch_scores(nanobind::handle query, nanobind::handle targets, std::int64_t match,
                        std::int64_t mismatch, std::int64_t gap_score,
                        nanobind::handle gap_open_score, nanobind::handle gap_extend_score,
                        nanobind::handle width);
NumpyResultArray<std::int64_t>
smith_waterman_farrar_scores(nanobind::handle query, nanobind::handle targets,
                             std::int64_t match, std::int64_t mismatch, std::int64_t gap_score,
                             nanobind::handle gap_open_score, nanobind::handle gap_extend_score,
                             nanobind::handle width);

// The targets are read before anything else; the list holds the targets themselves.
nanobind::list smith_waterman_top_k(nanobind::handle query, nanobind::handle targets,
                                    std::uint64_t k, std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_score, nanobind::handle gap_open_score,
                                    nanobind::handle gap_extend_score, nanobind::handle width);

} // namespace tarnwick
