// Routes of the alignment paths and CIGARs: encode the inputs, run the engine of the pair's
// width, hand back the engine's result. A backend with vector traceback engines (_avx2) takes
// its local linear alignments with a gap of 0 or less from the score-first masked engine and
// its affine paths from the striped tracebacks, and scores its affine CIGARs and affine path
// information first; the others use the full-matrix engines (the path-mode affine ones for
// affine paths) and let the affine CIGAR engines compute their own score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nanobind/nanobind.h>

#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_path.h"
#include "frame/alignment_result.h"

namespace tarnwick {

// Linear routes take one gap value, encoded as both gap scores.
AlignmentPath smith_waterman_linear_profile_path(nanobind::handle query, nanobind::handle target,
                                                 std::int64_t match, std::int64_t mismatch,
                                                 std::int64_t gap, std::uint32_t width);
AlignmentPath smith_waterman_linear_path_info(nanobind::handle query, nanobind::handle target,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap, std::uint32_t width);
AlignmentPath needleman_wunsch_linear_path_info(nanobind::handle query, nanobind::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap, std::uint32_t width);
std::string smith_waterman_linear_cigar(nanobind::handle query, nanobind::handle target,
                                        std::int64_t match, std::int64_t mismatch,
                                        std::int64_t gap, std::uint32_t width);
std::string nw_linear_space_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap, std::uint32_t width);

AlignmentPath smith_waterman_affine_path_info(nanobind::handle query, nanobind::handle target,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap_open, std::int64_t gap_extend,
                                              std::uint32_t width);
AlignmentPath needleman_wunsch_affine_path_info(nanobind::handle query, nanobind::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width);
std::string sw_affine_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                     std::int64_t match, std::int64_t mismatch,
                                     std::int64_t gap_open, std::int64_t gap_extend,
                                     std::uint32_t width);
std::string nw_affine_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                     std::int64_t match, std::int64_t mismatch,
                                     std::int64_t gap_open, std::int64_t gap_extend,
                                     std::uint32_t width);

// Checkpointed affine CIGARs of any gap values, local and global.
std::string sw_affine_checkpointed_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_open, std::int64_t gap_extend,
                                                  std::uint32_t width);
std::string nw_affine_checkpointed_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_open, std::int64_t gap_extend,
                                                  std::uint32_t width);
// The linear-memory local CIGAR of a gap of 0 or less; nothing when its checks fail.
std::optional<std::string> sw_trade_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                                   std::int64_t match, std::int64_t mismatch,
                                                   std::int64_t gap, std::uint32_t width);

// The CIGAR of the local and of the global functions: the branch by gap model and sign first,
// then the processor guard, then the route.
std::string sw_cigar_dispatch(nanobind::handle query, nanobind::handle target, std::int64_t match,
                              std::int64_t mismatch, std::int64_t gap_open,
                              std::int64_t gap_extend, std::uint32_t width);
std::string nw_cigar_dispatch(nanobind::handle query, nanobind::handle target, std::int64_t match,
                              std::int64_t mismatch, std::int64_t gap_open,
                              std::int64_t gap_extend, std::uint32_t width);

// Paths with both sides rendered: the generic encoding kept for rendering, the channel
// encoding traced. Equal gap values take the linear engines, others the affine ones.
AlignmentResult smith_waterman_alignment(nanobind::handle query, nanobind::handle target,
                                         std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_open, std::int64_t gap_extend,
                                         std::uint32_t width);
AlignmentResult needleman_wunsch_alignment(nanobind::handle query, nanobind::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap_open, std::int64_t gap_extend,
                                           std::uint32_t width);

// The record of an affine CIGAR prepared for a local or a global alignment: the score of that
// kind first (by the route the score functions use), then the encoded pair.
profile_traceback::PreparedAffineCigar
prepared_affine_cigar(nanobind::handle query, nanobind::handle target, std::int64_t match,
                      std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                      std::uint32_t width, bool local);

} // namespace tarnwick
