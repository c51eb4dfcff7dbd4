// Alignment routes: encoders, engines of the pair's width and the result builders.
#include "module/alignment_routes.h"

#include <optional>
#include <utility>

#include "cigar/affine_checkpoints.h"
#include "cigar/linear_space_cigar.h"
#include "cigar/trade_cigar.h"
#include "frame/backend.h"
#include "frame/farrar_preprocess.h"
#include "frame/prepare.h"
#include "frame/sequence_view.h"
#include "traceback/affine_cigar.h"
#include "traceback/affine_path.h"
#include "traceback/linear_traceback.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

FarrarPair encode_linear(nb::handle query, nb::handle target, std::int64_t match,
                         std::int64_t mismatch, std::int64_t gap, std::uint32_t width) {
    return farrar_preprocess_pair(query, target, match, mismatch, gap, gap, width);
}

// Both encodings read the same held inputs, so a one-shot iterable serves the two of them;
// the generic one comes first, so its errors win.
template <class Trace>
AlignmentResult rendered_alignment(nb::handle query, nb::handle target, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap_open,
                                   std::int64_t gap_extend, std::uint32_t width, Trace trace) {
    const InputHold held_query(query, "query"), held_target(target, "target");
    const PreparedPair prepared = prepare_pair(held_query.get(), held_target.get(), match,
                                               mismatch, gap_open, gap_extend, width);
    const FarrarPair pair = farrar_preprocess_pair(held_query.get(), held_target.get(), match,
                                                   mismatch, gap_open, gap_extend, width);
    return alignment_result_from_path(prepared, trace(pair));
}

} // namespace

AlignmentPath smith_waterman_linear_profile_path(nb::handle query, nb::handle target,
                                                 std::int64_t match, std::int64_t mismatch,
                                                 std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return sw_linear_traceback_path(pair, match, mismatch, gap);
}

AlignmentPath smith_waterman_linear_path_info(nb::handle query, nb::handle target,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap, std::uint32_t width) {
    return smith_waterman_linear_profile_path(query, target, match, mismatch, gap, width);
}

AlignmentPath needleman_wunsch_linear_path_info(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return nw_linear_traceback_path(pair, match, mismatch, gap);
}

std::string smith_waterman_linear_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap,
                                        std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return sw_linear_traceback_cigar(pair, match, mismatch, gap);
}

std::string nw_linear_space_cigar_by_width(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return nw_linear_space_cigar(pair, match, mismatch, gap);
}

AlignmentPath sw_affine_traceback_path_by_width(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return sw_affine_path_full(pair, match, mismatch, gap_open, gap_extend);
}

AlignmentPath nw_affine_traceback_path_by_width(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return nw_affine_path_full(pair, match, mismatch, gap_open, gap_extend);
}

std::string sw_affine_cigar_by_width(nb::handle query, nb::handle target, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend, std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return sw_affine_cigar(pair, match, mismatch, gap_open, gap_extend, std::nullopt).cigar;
}

std::string nw_affine_cigar_by_width(nb::handle query, nb::handle target, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend, std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return nw_affine_cigar(pair, match, mismatch, gap_open, gap_extend, std::nullopt).cigar;
}

std::string sw_affine_checkpointed_cigar_by_width(nb::handle query, nb::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_open, std::int64_t gap_extend,
                                                  std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return sw_affine_checkpointed_cigar(pair, match, mismatch, gap_open, gap_extend).cigar;
}

std::string nw_affine_checkpointed_cigar_by_width(nb::handle query, nb::handle target,
                                                  std::int64_t match, std::int64_t mismatch,
                                                  std::int64_t gap_open, std::int64_t gap_extend,
                                                  std::uint32_t width) {
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return nw_affine_checkpointed_cigar(pair, match, mismatch, gap_open, gap_extend).cigar;
}

std::optional<std::string> sw_trade_cigar_by_width(nb::handle query, nb::handle target,
                                                   std::int64_t match, std::int64_t mismatch,
                                                   std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return sw_trade_cigar(pair, match, mismatch, gap);
}

std::string sw_cigar_dispatch(nb::handle query, nb::handle target, std::int64_t match,
                              std::int64_t mismatch, std::int64_t gap_open,
                              std::int64_t gap_extend, std::uint32_t width) {
    ensure_backend_available();
    if (gap_open != gap_extend)
        return sw_affine_cigar_by_width(query, target, match, mismatch, gap_open, gap_extend,
                                        width);
    if (gap_open <= 0)
        return smith_waterman_linear_cigar(query, target, match, mismatch, gap_open, width);
    return std::move(
        smith_waterman_linear_path_info(query, target, match, mismatch, gap_open, width).cigar);
}

std::string nw_cigar_dispatch(nb::handle query, nb::handle target, std::int64_t match,
                              std::int64_t mismatch, std::int64_t gap_open,
                              std::int64_t gap_extend, std::uint32_t width) {
    ensure_backend_available();
    if (gap_open != gap_extend)
        return nw_affine_cigar_by_width(query, target, match, mismatch, gap_open, gap_extend,
                                        width);
    if (gap_open <= 0)
        return nw_linear_space_cigar_by_width(query, target, match, mismatch, gap_open, width);
    return std::move(
        needleman_wunsch_linear_path_info(query, target, match, mismatch, gap_open, width).cigar);
}

AlignmentResult smith_waterman_alignment(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend, std::uint32_t width) {
    return rendered_alignment(query, target, match, mismatch, gap_open, gap_extend, width,
                              [&](const FarrarPair &pair) {
                                  return gap_open == gap_extend
                                             ? sw_linear_traceback_path(pair, match, mismatch,
                                                                        gap_open)
                                             : sw_affine_path_full(pair, match, mismatch,
                                                                   gap_open, gap_extend);
                              });
}

AlignmentResult needleman_wunsch_alignment(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap_open, std::int64_t gap_extend,
                                           std::uint32_t width) {
    return rendered_alignment(query, target, match, mismatch, gap_open, gap_extend, width,
                              [&](const FarrarPair &pair) {
                                  return gap_open == gap_extend
                                             ? nw_linear_traceback_path(pair, match, mismatch,
                                                                        gap_open)
                                             : nw_affine_path_full(pair, match, mismatch,
                                                                   gap_open, gap_extend);
                              });
}

} // namespace tarnwick
