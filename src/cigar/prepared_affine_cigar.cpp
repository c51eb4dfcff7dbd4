// Evaluation of prepared affine CIGARs.
#include "cigar/prepared_affine_cigar.h"

#include "traceback/affine_cigar.h"

namespace tarnwick::profile_traceback {

std::string affine_cigar_prepared(AlignmentKind kind, const PreparedAffineCigar &prepared) {
    // The stored score is passed as known only when it was prepared for this same kind; of the
    // engine's result only the cigar is returned.
    const std::optional<std::int64_t> known = prepared.kind == kind ? prepared.score : std::nullopt;
    return affine_cigar(kind, prepared.pair, prepared.match, prepared.mismatch, prepared.gap_open,
                        prepared.gap_extend, known)
        .cigar;
}

// Fixed to the local kind; the global entry below differs only in kind.
std::string sw_affine_cigar_prepared(const PreparedAffineCigar &prepared) {
    return affine_cigar_prepared(AlignmentKind::Local, prepared);
}

std::string nw_affine_cigar_prepared(const PreparedAffineCigar &prepared) {
    return affine_cigar_prepared(AlignmentKind::Global, prepared);
}

} // namespace tarnwick::profile_traceback
