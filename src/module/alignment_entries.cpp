// Alignment entry functions: argument resolution, the guard, the route.
#include "module/alignment_entries.h"

#include "cigar/cigar_digest.h"
#include "frame/arguments.h"
#include "frame/backend.h"
#include "frame/sequence_view.h"
#include "module/alignment_routes.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// The width, then the gap values; `guard` runs the processor guard before the route is
// chosen (the CIGAR routes run it inside their dispatch).
template <class Route>
auto resolved(std::int64_t gap, nb::handle gap_open_score, nb::handle gap_extend_score,
              nb::handle width, bool guard, Route route) {
    const std::uint32_t w = resolve_width(width);
    const GapScores gaps = resolve_gap_scores(gap, gap_open_score, gap_extend_score);
    if (guard)
        ensure_backend_available();
    return route(gaps.gap_open, gaps.gap_extend, w);
}

// The record of either preparer, for any gap values (equal ones included).
profile_traceback::PreparedAffineCigar
prepare_affine_cigar(nb::handle query, nb::handle target, std::int64_t match,
                     std::int64_t mismatch, std::int64_t gap, nb::handle gap_open_score,
                     nb::handle gap_extend_score, nb::handle width, bool local) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return prepared_affine_cigar(query, target, match, mismatch, open,
                                                     extend, w, local);
                    });
}

} // namespace

AlignmentResult smith_waterman_path(nb::handle query, nb::handle target, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap,
                                    nb::handle gap_open_score, nb::handle gap_extend_score,
                                    nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return smith_waterman_alignment(query, target, match, mismatch, open,
                                                        extend, w);
                    });
}

AlignmentPath smith_waterman_path_info(nb::handle query, nb::handle target, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap,
                                       nb::handle gap_open_score, nb::handle gap_extend_score,
                                       nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        if (open == extend)
                            return smith_waterman_linear_path_info(query, target, match,
                                                                   mismatch, open, w);
                        return smith_waterman_affine_path_info(query, target, match, mismatch,
                                                               open, extend, w);
                    });
}

std::string smith_waterman_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                 std::int64_t mismatch, std::int64_t gap,
                                 nb::handle gap_open_score, nb::handle gap_extend_score,
                                 nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, false,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return sw_cigar_dispatch(query, target, match, mismatch, open, extend, w);
                    });
}

std::uint64_t smith_waterman_cigar_digest(nb::handle query, nb::handle target,
                                          std::int64_t match, std::int64_t mismatch,
                                          std::int64_t gap, nb::handle gap_open_score,
                                          nb::handle gap_extend_score, nb::handle width) {
    return cigar_digest(smith_waterman_cigar(query, target, match, mismatch, gap, gap_open_score,
                                             gap_extend_score, width));
}

std::string smith_waterman_affine_checkpointed_cigar(nb::handle query, nb::handle target,
                                                    std::int64_t match, std::int64_t mismatch,
                                                    std::int64_t gap, nb::handle gap_open_score,
                                                    nb::handle gap_extend_score,
                                                    nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return sw_affine_checkpointed_cigar_by_width(query, target, match,
                                                                     mismatch, open, extend, w);
                    });
}

std::string smith_waterman_trade_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap,
                                       nb::handle gap_open_score, nb::handle gap_extend_score,
                                       nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, false,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        if (open != extend || open > 0)
                            return sw_cigar_dispatch(query, target, match, mismatch, open,
                                                     extend, w);
                        ensure_backend_available();
                        // The fallback encodes the pair again: both read the inputs held once.
                        const InputHold held_query(query, "query"), held_target(target, "target");
                        if (std::optional<std::string> cigar = sw_trade_cigar_by_width(
                                held_query.get(), held_target.get(), match, mismatch, open, w))
                            return std::move(*cigar);
                        return sw_cigar_dispatch(held_query.get(), held_target.get(), match,
                                                 mismatch, open, extend, w);
                    });
}

AlignmentResult needleman_wunsch_path(nb::handle query, nb::handle target, std::int64_t match,
                                      std::int64_t mismatch, std::int64_t gap,
                                      nb::handle gap_open_score, nb::handle gap_extend_score,
                                      nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return needleman_wunsch_alignment(query, target, match, mismatch, open,
                                                          extend, w);
                    });
}

AlignmentPath needleman_wunsch_path_info(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap,
                                         nb::handle gap_open_score, nb::handle gap_extend_score,
                                         nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        if (open == extend)
                            return needleman_wunsch_linear_path_info(query, target, match,
                                                                     mismatch, open, w);
                        return needleman_wunsch_affine_path_info(query, target, match,
                                                                 mismatch, open, extend, w);
                    });
}

std::string needleman_wunsch_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap,
                                   nb::handle gap_open_score, nb::handle gap_extend_score,
                                   nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, false,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return nw_cigar_dispatch(query, target, match, mismatch, open, extend, w);
                    });
}

std::string needleman_wunsch_affine_checkpointed_cigar(nb::handle query, nb::handle target,
                                                      std::int64_t match, std::int64_t mismatch,
                                                      std::int64_t gap, nb::handle gap_open_score,
                                                      nb::handle gap_extend_score,
                                                      nb::handle width) {
    return resolved(gap, gap_open_score, gap_extend_score, width, true,
                    [&](std::int64_t open, std::int64_t extend, std::uint32_t w) {
                        return nw_affine_checkpointed_cigar_by_width(query, target, match,
                                                                     mismatch, open, extend, w);
                    });
}

std::uint64_t needleman_wunsch_cigar_digest(nb::handle query, nb::handle target,
                                            std::int64_t match, std::int64_t mismatch,
                                            std::int64_t gap, nb::handle gap_open_score,
                                            nb::handle gap_extend_score, nb::handle width) {
    return cigar_digest(needleman_wunsch_cigar(query, target, match, mismatch, gap,
                                               gap_open_score, gap_extend_score, width));
}

profile_traceback::PreparedAffineCigar
prepare_smith_waterman_affine_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap,
                                    nb::handle gap_open_score, nb::handle gap_extend_score,
                                    nb::handle width) {
    return prepare_affine_cigar(query, target, match, mismatch, gap, gap_open_score,
                                gap_extend_score, width, true);
}

profile_traceback::PreparedAffineCigar
prepare_needleman_wunsch_affine_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                      std::int64_t mismatch, std::int64_t gap,
                                      nb::handle gap_open_score, nb::handle gap_extend_score,
                                      nb::handle width) {
    return prepare_affine_cigar(query, target, match, mismatch, gap, gap_open_score,
                                gap_extend_score, width, false);
}

} // namespace tarnwick
