// Routes of the alignment paths and CIGARs: the engine chosen once from the kind, the gap
// values, the output and what the backend has; then the encoding of the inputs, the engine of
// the pair's width and the result. Callers resolve the arguments and run the processor guard
// first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nanobind/nanobind.h>

#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_path.h"
#include "frame/alignment_result.h"
#include "frame/alignment_scores.h"
#include "frame/channel_codes.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

enum class TraceOutput : std::uint8_t { Path, PathInfo, Cigar };

enum class TraceEngine : std::uint8_t {
    // Local linear gaps of 0 or less where the backend has vector tracebacks (_avx2): the
    // striped score first, then a masked second pass walked back from a cell of that score.
    MaskedLinear,
    // Linear gaps: the local full matrix of direction bytes, or the global walk (over the
    // backend's banded fills where it has them).
    MatrixLinear,
    // The CIGARs of linear gaps of 0 or less without the masked engine: the local full-matrix
    // CIGAR, the global linear-space one.
    LinearCigar,
    // Affine gaps: the affine CIGAR engine, handed the score first where the backend has
    // affine score engines (every CIGAR, and the path information of vector tracebacks).
    ScoredAffine,
    // Affine paths on the striped tracebacks (vector tracebacks).
    StripedAffine,
    // Affine paths on the path-mode full-matrix engines.
    MatrixAffine,
};

TraceEngine trace_engine(TraceOutput output, AlignmentKind kind, const AlignmentScores &scores);

// The routes of one kind, instantiated for both in alignment_routes.cpp. An AlignmentResult
// with both sides rendered: the generic encoding kept for rendering, the channel encoding
// traced.
template <AlignmentKind kind>
AlignmentResult route_path(nanobind::handle query, nanobind::handle target,
                           const AlignmentScores &scores);
template <AlignmentKind kind>
AlignmentPath route_path_info(nanobind::handle query, nanobind::handle target,
                              const AlignmentScores &scores);
// The CIGAR: the affine, the linear or the path-information route by the gap model.
template <AlignmentKind kind>
std::string route_cigar(nanobind::handle query, nanobind::handle target,
                        const AlignmentScores &scores);
// The affine CIGAR, scored first where the backend has affine score engines.
template <AlignmentKind kind>
std::string affine_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                  const AlignmentScores &scores);
// The CIGAR of linear gaps of 0 or less: the masked engine where the backend has vector
// tracebacks (local), else the local full matrix or the global linear-space divide and conquer.
template <AlignmentKind kind>
std::string linear_cigar(nanobind::handle query, nanobind::handle target,
                         const AlignmentScores &scores);
// The checkpointed affine CIGAR of any gap values.
template <AlignmentKind kind>
std::string route_checkpointed_cigar(nanobind::handle query, nanobind::handle target,
                                     const AlignmentScores &scores);
// The record of an affine CIGAR prepared for one kind (any gap values, equal ones included):
// the score of that kind first, by the affine score route, then the encoded pair.
template <AlignmentKind kind>
profile_traceback::PreparedAffineCigar route_prepared_affine_cigar(nanobind::handle query,
                                                                   nanobind::handle target,
                                                                   const AlignmentScores &scores);

// The local CIGAR in linear memory for linear gaps of 0 or less; nothing when its checks fail.
std::optional<std::string> sw_trade_cigar_by_width(nanobind::handle query, nanobind::handle target,
                                                   const AlignmentScores &scores);
// That CIGAR, or the CIGAR route when its checks fail or the gaps are others.
std::string route_trade_cigar(nanobind::handle query, nanobind::handle target,
                              const AlignmentScores &scores);

// The local linear path of one encoded pair on the full matrix, for every gap sign.
AlignmentPath smith_waterman_linear_profile_path(const FarrarPair &pair,
                                                 const AlignmentScores &scores);

// The routes by name: the kind, then the gap model they serve (equal gap values for the linear
// ones).
inline constexpr auto smith_waterman_linear_path_info = &route_path_info<AlignmentKind::Local>;
inline constexpr auto needleman_wunsch_linear_path_info = &route_path_info<AlignmentKind::Global>;
inline constexpr auto sw_cigar_dispatch = &route_cigar<AlignmentKind::Local>;
inline constexpr auto nw_cigar_dispatch = &route_cigar<AlignmentKind::Global>;
inline constexpr auto sw_affine_cigar_by_width = &affine_cigar_by_width<AlignmentKind::Local>;
inline constexpr auto nw_affine_cigar_by_width = &affine_cigar_by_width<AlignmentKind::Global>;
inline constexpr auto smith_waterman_linear_cigar = &linear_cigar<AlignmentKind::Local>;
inline constexpr auto nw_linear_space_cigar_by_width = &linear_cigar<AlignmentKind::Global>;
inline constexpr auto sw_affine_checkpointed_cigar_by_width =
    &route_checkpointed_cigar<AlignmentKind::Local>;
inline constexpr auto nw_affine_checkpointed_cigar_by_width =
    &route_checkpointed_cigar<AlignmentKind::Global>;

} // namespace tarnwick
