// A pair kept encoded for the affine CIGAR engines with its scores and, normally, its score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "frame/channel_codes.h"
#include "traceback/alignment_kind.h"

namespace tarnwick::profile_traceback {

using tarnwick::AlignmentKind;

// Copies duplicate both channel vectors, moves take them over and leave the source's empty;
// nothing else is owned. The stored score is the optimum of the kind it was prepared for.
struct PreparedAffineCigar {
    FarrarPair pair;
    std::int64_t match = 0;
    std::int64_t mismatch = 0;
    std::int64_t gap_open = 0;
    std::int64_t gap_extend = 0;
    std::optional<std::int64_t> score;
    AlignmentKind kind = AlignmentKind::Local;
};

// The affine CIGAR of the given kind for the stored pair. The stored score is the engine's
// known score only when the object was prepared for the same kind; otherwise the engine
// computes its own.
std::string affine_cigar_prepared(AlignmentKind kind, const PreparedAffineCigar &prepared);
std::string sw_affine_cigar_prepared(const PreparedAffineCigar &prepared);
std::string nw_affine_cigar_prepared(const PreparedAffineCigar &prepared);

} // namespace tarnwick::profile_traceback
