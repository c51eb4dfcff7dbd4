// Routes of the alignment paths and CIGARs: the engine chosen once from the kind, the gap
// values, the output and what the backend has; then the encoding of the inputs, the engine of
// the pair's width and the result. Callers resolve the arguments and run the processor guard
// first.
#pragma once

#include <cstdint>
#include <string>

#include <nanobind/nanobind.h>

#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_path.h"
#include "frame/alignment_result.h"
#include "frame/alignment_scores.h"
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

// An AlignmentResult with both sides rendered: the generic encoding kept for rendering, the
// channel encoding traced.
AlignmentResult route_path(AlignmentKind kind, nanobind::handle query, nanobind::handle target,
                           const AlignmentScores &scores);
AlignmentPath route_path_info(AlignmentKind kind, nanobind::handle query,
                              nanobind::handle target, const AlignmentScores &scores);
std::string route_cigar(AlignmentKind kind, nanobind::handle query, nanobind::handle target,
                        const AlignmentScores &scores);
// The checkpointed affine CIGAR of any gap values.
std::string route_checkpointed_cigar(AlignmentKind kind, nanobind::handle query,
                                     nanobind::handle target, const AlignmentScores &scores);
// The local CIGAR in linear memory for linear gaps of 0 or less, the other CIGAR routes when
// its checks fail or the gaps are others.
std::string route_trade_cigar(nanobind::handle query, nanobind::handle target,
                              const AlignmentScores &scores);

// The record of an affine CIGAR prepared for a local or a global alignment (any gap values,
// equal ones included): the score of that kind first, by the affine score route, then the
// encoded pair.
profile_traceback::PreparedAffineCigar route_prepared_affine_cigar(AlignmentKind kind,
                                                                  nanobind::handle query,
                                                                  nanobind::handle target,
                                                                  const AlignmentScores &scores);

} // namespace tarnwick
