// Routes of the linear-gap scores: encode the inputs, call the engine of the encoding's kernel
// width, free the encoding. The caller has run the processor guard.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

#include "profile/prepared_linear.h"

namespace tarnwick {

// One pair. A positive gap takes the generic token encoding (closed form, then the
// anti-diagonal kernel, both crediting a gap from the border); otherwise the channel encoding
// and the striped kernel. A backend with token linear scores (_swar) takes the generic
// encoding (closed form, then its row kernels) for every sign of the gap. With a requested
// width, a str input of wider storage is refused before anything is encoded.
std::int64_t smith_waterman_linear_score(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap, std::uint32_t width);
std::int64_t needleman_wunsch_linear_score(nanobind::handle query, nanobind::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap, std::uint32_t width);

// The striped local kernel whatever the gap's sign.
std::int64_t smith_waterman_linear_farrar_score(nanobind::handle query, nanobind::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap, std::uint32_t width);

// One query against every target of `targets` over one channel alphabet and one profile.
std::vector<std::int64_t> smith_waterman_linear_scores_batch(nanobind::handle query,
                                                             nanobind::handle targets,
                                                             std::int64_t match,
                                                             std::int64_t mismatch,
                                                             std::int64_t gap,
                                                             std::uint32_t width);
std::vector<std::int64_t> needleman_wunsch_linear_scores_batch(nanobind::handle query,
                                                               nanobind::handle targets,
                                                               std::int64_t match,
                                                               std::int64_t mismatch,
                                                               std::int64_t gap,
                                                               std::uint32_t width);

// Prepared objects: the local one-target state, and the batch state that local and global
// evaluation share.
PreparedScore prepared_score_from_inputs(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap, std::uint32_t width);
PreparedScoreBatch prepared_score_batch_from_inputs(nanobind::handle query,
                                                    nanobind::handle targets, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap,
                                                    std::uint32_t width);

} // namespace tarnwick
