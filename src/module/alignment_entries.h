// Python entry functions of the alignment paths, path information, CIGARs and digests, one
// template over the alignment kind each (instantiated for both in alignment_entries.cpp).
// Declarations only: the bindings include no engine header.
#pragma once

#include <cstdint>
#include <string>

#include <nanobind/nanobind.h>

#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_path.h"
#include "frame/alignment_result.h"
#include "traceback/alignment_kind.h"

namespace tarnwick {

// The pair entries as (result, name): smith_waterman_path and needleman_wunsch_path, the
// path information, the CIGAR functions (the trace CIGARs too), the CIGAR digests, the trade
// CIGARs (the local one keeps memory linear for linear gaps of 0 or less, the global one is the
// CIGAR), the checkpointed affine CIGARs, and the affine CIGAR records of the two preparers
// (any gap values, equal ones included).
#define TARNWICK_ALIGNMENT_ENTRIES(X)                                                              \
    X(AlignmentResult, alignment_path)                                                             \
    X(AlignmentPath, alignment_path_info)                                                          \
    X(std::string, alignment_cigar)                                                                \
    X(std::uint64_t, alignment_cigar_digest)                                                       \
    X(std::string, trade_cigar)                                                                    \
    X(std::string, affine_checkpointed_cigar)                                                      \
    X(profile_traceback::PreparedAffineCigar, prepare_affine_cigar)

// Every pair entry takes (query, target, match_score, mismatch_score, gap_score,
// gap_open_score, gap_extend_score, width): the width converted first, then the gap values
// resolved, then the processor guard before any encoding.
#define TARNWICK_PAIR_PARAMETERS                                                                   \
    nanobind::handle query, nanobind::handle target, std::int64_t match, std::int64_t mismatch,    \
        std::int64_t gap, nanobind::handle gap_open_score, nanobind::handle gap_extend_score,      \
        nanobind::handle width

#define TARNWICK_DECLARE(result, name)                                                             \
    template <AlignmentKind kind> result name(TARNWICK_PAIR_PARAMETERS);
TARNWICK_ALIGNMENT_ENTRIES(TARNWICK_DECLARE)
#undef TARNWICK_DECLARE

} // namespace tarnwick
