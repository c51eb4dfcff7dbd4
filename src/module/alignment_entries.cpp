// Alignment entry functions: argument resolution, the guard, the route.
#include "module/alignment_entries.h"

#include "cigar/cigar_digest.h"
#include "frame/arguments.h"
#include "module/alignment_routes.h"

namespace nb = nanobind;

namespace tarnwick {

// Expands to the guard call over the entry's own parameter names, so it works only inside a
// function declared with TARNWICK_PAIR_PARAMETERS; each route receives its result as the resolved
// scores.
#define TARNWICK_GUARDED_SCORES                                                                    \
    guarded_alignment_scores(match, mismatch, gap, gap_open_score, gap_extend_score, width)

template <AlignmentKind kind> AlignmentResult alignment_path(TARNWICK_PAIR_PARAMETERS) {
    return route_path<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

template <AlignmentKind kind> AlignmentPath alignment_path_info(TARNWICK_PAIR_PARAMETERS) {
    return route_path_info<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

template <AlignmentKind kind> std::string alignment_cigar(TARNWICK_PAIR_PARAMETERS) {
    return route_cigar<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

// Passes the raw arguments to alignment_cigar, so the guard runs once, inside it, before the CIGAR
// is hashed.
template <AlignmentKind kind> std::uint64_t alignment_cigar_digest(TARNWICK_PAIR_PARAMETERS) {
    return cigar_digest(alignment_cigar<kind>(query, target, match, mismatch, gap, gap_open_score,
                                              gap_extend_score, width));
}

template <AlignmentKind kind> std::string trade_cigar(TARNWICK_PAIR_PARAMETERS) {
    // Chosen at compile time: local goes to the trade route, global to the ordinary CIGAR route.
    if constexpr (kind == AlignmentKind::Local)
        return route_trade_cigar(query, target, TARNWICK_GUARDED_SCORES);
    else
        return route_cigar<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

// Always the checkpointed route, with no score-first step and no engine choice.
template <AlignmentKind kind> std::string affine_checkpointed_cigar(TARNWICK_PAIR_PARAMETERS) {
    return route_checkpointed_cigar<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

template <AlignmentKind kind>
profile_traceback::PreparedAffineCigar prepare_affine_cigar(TARNWICK_PAIR_PARAMETERS) {
    return route_prepared_affine_cigar<kind>(query, target, TARNWICK_GUARDED_SCORES);
}

// Instantiates every listed entry for both kinds, so an entry added to the list needs a template
// defined above.
#define TARNWICK_INSTANTIATE(result, name)                                                         \
    template result name<AlignmentKind::Local>(TARNWICK_PAIR_PARAMETERS);                          \
    template result name<AlignmentKind::Global>(TARNWICK_PAIR_PARAMETERS);
TARNWICK_ALIGNMENT_ENTRIES(TARNWICK_INSTANTIATE)
#undef TARNWICK_INSTANTIATE

} // namespace tarnwick
