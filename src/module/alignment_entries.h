// Python entry functions of the alignment paths, path information, CIGARs and digests.
// Declarations only: the bindings include no engine header.
#pragma once

#include <cstdint>
#include <string>

#include <nanobind/nanobind.h>

#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_path.h"
#include "frame/alignment_result.h"

namespace tarnwick {

// Every pair entry takes (query, target, match_score, mismatch_score, gap_score,
// gap_open_score, gap_extend_score, width): the width converted first, then the gap values
// resolved, then the processor guard before any encoding.
#define TARNWICK_PAIR_ENTRY(result, name)                                                         \
    result name(nanobind::handle query, nanobind::handle target, std::int64_t match,              \
                std::int64_t mismatch, std::int64_t gap, nanobind::handle gap_open_score,        \
                nanobind::handle gap_extend_score, nanobind::handle width);
TARNWICK_PAIR_ENTRY(AlignmentResult, smith_waterman_path)
TARNWICK_PAIR_ENTRY(AlignmentPath, smith_waterman_path_info)
TARNWICK_PAIR_ENTRY(std::string, smith_waterman_cigar)
TARNWICK_PAIR_ENTRY(std::uint64_t, smith_waterman_cigar_digest)
TARNWICK_PAIR_ENTRY(std::string, smith_waterman_affine_checkpointed_cigar)
TARNWICK_PAIR_ENTRY(std::string, smith_waterman_trade_cigar)
TARNWICK_PAIR_ENTRY(AlignmentResult, needleman_wunsch_path)
TARNWICK_PAIR_ENTRY(AlignmentPath, needleman_wunsch_path_info)
TARNWICK_PAIR_ENTRY(std::string, needleman_wunsch_cigar)
TARNWICK_PAIR_ENTRY(std::uint64_t, needleman_wunsch_cigar_digest)
TARNWICK_PAIR_ENTRY(std::string, needleman_wunsch_affine_checkpointed_cigar)
// The affine CIGAR records of the two preparers (any gap values, equal ones included).
TARNWICK_PAIR_ENTRY(profile_traceback::PreparedAffineCigar, prepare_smith_waterman_affine_cigar)
TARNWICK_PAIR_ENTRY(profile_traceback::PreparedAffineCigar, prepare_needleman_wunsch_affine_cigar)
#undef TARNWICK_PAIR_ENTRY

} // namespace tarnwick
