// Python bodies of the SWAR prepare and evaluate functions: width, gap values, one encoding of
// the pair and the build; evaluation only runs kernels. No processor test anywhere.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "backend_swar/swar_prepared.h"

namespace tarnwick::backend_swar {

// Unequal gap values raise the linear-gaps ValueError before anything is encoded.
detail::PreparedSmithWatermanFarrarScore
swar_prepare_smith_waterman_farrar_score(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nanobind::handle gap_open_score,
                                         nanobind::handle gap_extend_score, nanobind::handle width);
// One body for the local and the global affine preparers: the object scores both ways.
detail::PreparedAffineScore swar_prepare_affine_score(nanobind::handle query,
                                                      nanobind::handle target, std::int64_t match,
                                                      std::int64_t mismatch, std::int64_t gap_score,
                                                      nanobind::handle gap_open_score,
                                                      nanobind::handle gap_extend_score,
                                                      nanobind::handle width);

} // namespace tarnwick::backend_swar
