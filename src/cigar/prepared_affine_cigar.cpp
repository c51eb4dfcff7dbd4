// Evaluation of prepared affine CIGARs.
#include "cigar/prepared_affine_cigar.h"

#include "traceback/affine_cigar.h"

namespace tarnwick::profile_traceback {

namespace {

std::optional<std::int64_t> known_for(const PreparedAffineCigar &prepared, AlignmentKind kind) {
    return prepared.kind == kind ? prepared.score : std::nullopt;
}

} // namespace

std::string sw_affine_cigar_prepared(const PreparedAffineCigar &prepared) {
    return sw_affine_cigar(prepared.pair, prepared.match, prepared.mismatch, prepared.gap_open,
                           prepared.gap_extend, known_for(prepared, AlignmentKind::Local))
        .cigar;
}

std::string nw_affine_cigar_prepared(const PreparedAffineCigar &prepared) {
    return nw_affine_cigar(prepared.pair, prepared.match, prepared.mismatch, prepared.gap_open,
                           prepared.gap_extend, known_for(prepared, AlignmentKind::Global))
        .cigar;
}

} // namespace tarnwick::profile_traceback
