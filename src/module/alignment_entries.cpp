// Alignment entry functions: argument resolution, the guard, the route.
#include "module/alignment_entries.h"

#include "cigar/cigar_digest.h"
#include "frame/arguments.h"
#include "frame/backend.h"
#include "module/alignment_routes.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

struct PairArguments {
    std::uint32_t width;
    GapScores gaps;
};

PairArguments resolve(std::int64_t gap, nb::handle gap_open_score, nb::handle gap_extend_score,
                      nb::handle width) {
    const std::uint32_t w = resolve_width(width);
    return {w, resolve_gap_scores(gap, gap_open_score, gap_extend_score)};
}

} // namespace

AlignmentResult smith_waterman_path(nb::handle query, nb::handle target, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap,
                                    nb::handle gap_open_score, nb::handle gap_extend_score,
                                    nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    ensure_backend_available();
    return smith_waterman_alignment(query, target, match, mismatch, a.gaps.gap_open,
                                    a.gaps.gap_extend, a.width);
}

AlignmentPath smith_waterman_path_info(nb::handle query, nb::handle target, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap,
                                       nb::handle gap_open_score, nb::handle gap_extend_score,
                                       nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    ensure_backend_available();
    if (a.gaps.is_linear())
        return smith_waterman_linear_path_info(query, target, match, mismatch, a.gaps.gap_open,
                                               a.width);
    return sw_affine_traceback_path_by_width(query, target, match, mismatch, a.gaps.gap_open,
                                             a.gaps.gap_extend, a.width);
}

std::string smith_waterman_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                 std::int64_t mismatch, std::int64_t gap,
                                 nb::handle gap_open_score, nb::handle gap_extend_score,
                                 nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    return sw_cigar_dispatch(query, target, match, mismatch, a.gaps.gap_open, a.gaps.gap_extend,
                             a.width);
}

std::uint64_t smith_waterman_cigar_digest(nb::handle query, nb::handle target,
                                          std::int64_t match, std::int64_t mismatch,
                                          std::int64_t gap, nb::handle gap_open_score,
                                          nb::handle gap_extend_score, nb::handle width) {
    return cigar_digest(smith_waterman_cigar(query, target, match, mismatch, gap, gap_open_score,
                                             gap_extend_score, width));
}

AlignmentResult needleman_wunsch_path(nb::handle query, nb::handle target, std::int64_t match,
                                      std::int64_t mismatch, std::int64_t gap,
                                      nb::handle gap_open_score, nb::handle gap_extend_score,
                                      nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    ensure_backend_available();
    return needleman_wunsch_alignment(query, target, match, mismatch, a.gaps.gap_open,
                                      a.gaps.gap_extend, a.width);
}

AlignmentPath needleman_wunsch_path_info(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap,
                                         nb::handle gap_open_score, nb::handle gap_extend_score,
                                         nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    ensure_backend_available();
    if (a.gaps.is_linear())
        return needleman_wunsch_linear_path_info(query, target, match, mismatch,
                                                 a.gaps.gap_open, a.width);
    return nw_affine_traceback_path_by_width(query, target, match, mismatch, a.gaps.gap_open,
                                             a.gaps.gap_extend, a.width);
}

std::string needleman_wunsch_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap,
                                   nb::handle gap_open_score, nb::handle gap_extend_score,
                                   nb::handle width) {
    const PairArguments a = resolve(gap, gap_open_score, gap_extend_score, width);
    return nw_cigar_dispatch(query, target, match, mismatch, a.gaps.gap_open, a.gaps.gap_extend,
                             a.width);
}

std::uint64_t needleman_wunsch_cigar_digest(nb::handle query, nb::handle target,
                                            std::int64_t match, std::int64_t mismatch,
                                            std::int64_t gap, nb::handle gap_open_score,
                                            nb::handle gap_extend_score, nb::handle width) {
    return cigar_digest(needleman_wunsch_cigar(query, target, match, mismatch, gap,
                                               gap_open_score, gap_extend_score, width));
}

} // namespace tarnwick
