// Alignment routes: encoders, engines of the pair's width and the result builders.
#include "module/alignment_routes.h"

#include <optional>
#include <utility>

#include "cigar/affine_checkpoints.h"
#include "cigar/banded_linear_cigar.h"
#include "cigar/linear_space_cigar.h"
#include "cigar/trade_cigar.h"
#include "frame/backend.h"
#include "frame/cell_width.h"
#include "frame/farrar_preprocess.h"
#include "frame/prepare.h"
#include "frame/errors.h"
#include "frame/sequence_view.h"
#include "module/affine_score_routes.h"
#include "traceback/affine_cigar.h"
#include "traceback/affine_path.h"
#include "traceback/linear_traceback.h"
#include "traceback/traceback_engines.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

FarrarPair encode_linear(nb::handle query, nb::handle target, std::int64_t match,
                         std::int64_t mismatch, std::int64_t gap, std::uint32_t width) {
    return farrar_preprocess_pair(query, target, match, mismatch, gap, gap, width);
}

// The vector traceback engines of the backend (_avx2 only). Where they exist, the local
// linear alignments with a gap of 0 or less come from the score-first masked engine, the
// affine paths from the striped tracebacks, and the affine CIGARs and path information are
// scored first so that the affine CIGAR engine starts from the known score.
const TracebackEngines *vector_tracebacks() { return active_backend().traceback; }

ScoredCigar masked_cigar(const TracebackEngines &engines, const FarrarPair &pair,
                         std::int64_t match, std::int64_t mismatch, std::int64_t gap,
                         const char *width_error) {
    ScoredCigar found;
    if (!engines.sw_score_first_masked_cigar(pair, match, mismatch, gap, found))
        raise_runtime_error(width_error);
    return found;
}

AlignmentPath masked_path(const TracebackEngines &engines, const FarrarPair &pair,
                          std::int64_t match, std::int64_t mismatch, std::int64_t gap,
                          const char *width_error) {
    ScoredCigar found = masked_cigar(engines, pair, match, mismatch, gap, width_error);
    return alignment_path_from_cigar(found.score, found.query_start, found.query_end,
                                     found.target_start, found.target_end,
                                     std::move(found.cigar));
}

// The local linear path of one encoded pair, by the engine the gap's sign selects.
AlignmentPath local_linear_path(const FarrarPair &pair, std::int64_t match,
                                std::int64_t mismatch, std::int64_t gap,
                                const char *masked_width_error) {
    const TracebackEngines *engines = vector_tracebacks();
    if (engines && gap <= 0)
        return masked_path(*engines, pair, match, mismatch, gap, masked_width_error);
    return sw_linear_traceback_path(pair, match, mismatch, gap);
}

template <bool local>
AlignmentPath affine_path(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                          std::int64_t gap_open, std::int64_t gap_extend) {
    const TracebackEngines *engines = vector_tracebacks();
    if (!engines)
        return local ? sw_affine_path_full(pair, match, mismatch, gap_open, gap_extend)
                     : nw_affine_path_full(pair, match, mismatch, gap_open, gap_extend);
    AlignmentPath path;
    const auto engine =
        local ? engines->sw_affine_striped_traceback : engines->nw_affine_striped_traceback;
    if (!engine(pair, match, mismatch, gap_open, gap_extend, path))
        raise_runtime_error("unsupported affine striped traceback width");
    return path;
}

// The affine optimum by the route the score functions take.
std::int64_t affine_optimum(bool local, const InputHold &query, const InputHold &target,
                            std::int64_t match, std::int64_t mismatch, std::int64_t gap_open,
                            std::int64_t gap_extend, std::uint32_t width) {
    return local ? smith_waterman_affine_score(query.get(), target.get(), match, mismatch,
                                               gap_open, gap_extend, width)
                 : needleman_wunsch_affine_score(query.get(), target.get(), match, mismatch,
                                                 gap_open, gap_extend, width);
}

// The affine CIGAR of a pair: scored first where the backend has striped affine score
// kernels, by the score route of the same alignment kind, so the engine's banded attempt
// starts from the optimum; otherwise the engine computes the score itself. Both encodings read
// the held inputs.
template <bool local>
CigarResult affine_cigar_result(nb::handle query, nb::handle target, std::int64_t match,
                                std::int64_t mismatch, std::int64_t gap_open,
                                std::int64_t gap_extend, std::uint32_t width) {
    const InputHold held_query(query, "query"), held_target(target, "target");
    std::optional<std::int64_t> score;
    if (active_backend().affine_score)
        score = affine_optimum(local, held_query, held_target, match, mismatch, gap_open,
                               gap_extend, width);
    const FarrarPair pair = farrar_preprocess_pair(held_query.get(), held_target.get(), match,
                                                   mismatch, gap_open, gap_extend, width);
    CigarResult result =
        local ? sw_affine_cigar(pair, match, mismatch, gap_open, gap_extend, score)
              : nw_affine_cigar(pair, match, mismatch, gap_open, gap_extend, score);
    if (score)
        result.score = *score;
    return result;
}

AlignmentPath path_of_cigar(CigarResult result) {
    return alignment_path_from_cigar(result.score, result.query_start, result.query_end,
                                     result.target_start, result.target_end,
                                     std::move(result.cigar));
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

// The global linear path of one encoded pair: the full-matrix walk, on the backend's banded
// fills where it has them.
AlignmentPath global_linear_path(const FarrarPair &pair, std::int64_t match,
                                 std::int64_t mismatch, std::int64_t gap) {
    const BandedLinearEngines *banded = active_backend().banded_linear;
    if (!banded)
        return nw_linear_traceback_path(pair, match, mismatch, gap);
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        const std::size_t m = pair.query_channels.size(), n = pair.target_channels.size();
        std::string operations = nw_banded_linear_operations<C>(
            *banded, pair.query_channels.data(), m, pair.target_channels.data(), n, C(match),
            C(mismatch), C(gap));
        // The walk follows an optimal alignment: its operations rescore to H(m, n).
        C score = 0;
        for (const char op : operations)
            score = static_cast<C>(score + (op == '=' ? match : op == 'X' ? mismatch : gap));
        return alignment_path_from_operations(score, 0, m, 0, n, std::move(operations));
    });
}

AlignmentPath smith_waterman_linear_path_info(nb::handle query, nb::handle target,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return local_linear_path(pair, match, mismatch, gap,
                             "unsupported score-first masked linear SW path-info width");
}

AlignmentPath needleman_wunsch_linear_path_info(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return global_linear_path(pair, match, mismatch, gap);
}

std::string smith_waterman_linear_cigar(nb::handle query, nb::handle target, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap,
                                        std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    const TracebackEngines *engines = vector_tracebacks();
    if (engines && gap <= 0)
        return std::move(masked_cigar(*engines, pair, match, mismatch, gap,
                                      "unsupported score-first masked linear SW CIGAR width")
                             .cigar);
    return sw_linear_traceback_cigar(pair, match, mismatch, gap);
}

std::string nw_linear_space_cigar_by_width(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = encode_linear(query, target, match, mismatch, gap, width);
    return nw_linear_space_cigar(pair, match, mismatch, gap, active_backend().banded_linear);
}

AlignmentPath smith_waterman_affine_path_info(nb::handle query, nb::handle target,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap_open, std::int64_t gap_extend,
                                              std::uint32_t width) {
    if (vector_tracebacks())
        return path_of_cigar(affine_cigar_result<true>(query, target, match, mismatch, gap_open,
                                                       gap_extend, width));
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return sw_affine_path_full(pair, match, mismatch, gap_open, gap_extend);
}

AlignmentPath needleman_wunsch_affine_path_info(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap_open, std::int64_t gap_extend,
                                                std::uint32_t width) {
    if (vector_tracebacks())
        return path_of_cigar(affine_cigar_result<false>(query, target, match, mismatch,
                                                        gap_open, gap_extend, width));
    const FarrarPair pair =
        farrar_preprocess_pair(query, target, match, mismatch, gap_open, gap_extend, width);
    return nw_affine_path_full(pair, match, mismatch, gap_open, gap_extend);
}

std::string sw_affine_cigar_by_width(nb::handle query, nb::handle target, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend, std::uint32_t width) {
    return std::move(
        affine_cigar_result<true>(query, target, match, mismatch, gap_open, gap_extend, width)
            .cigar);
}

std::string nw_affine_cigar_by_width(nb::handle query, nb::handle target, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend, std::uint32_t width) {
    return std::move(
        affine_cigar_result<false>(query, target, match, mismatch, gap_open, gap_extend, width)
            .cigar);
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
    return rendered_alignment(
        query, target, match, mismatch, gap_open, gap_extend, width, [&](const FarrarPair &pair) {
            return gap_open == gap_extend
                       ? local_linear_path(pair, match, mismatch, gap_open,
                                           "unsupported score-first masked linear SW CIGAR width")
                       : affine_path<true>(pair, match, mismatch, gap_open, gap_extend);
        });
}

AlignmentResult needleman_wunsch_alignment(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap_open, std::int64_t gap_extend,
                                           std::uint32_t width) {
    return rendered_alignment(
        query, target, match, mismatch, gap_open, gap_extend, width, [&](const FarrarPair &pair) {
            return gap_open == gap_extend
                       ? global_linear_path(pair, match, mismatch, gap_open)
                       : affine_path<false>(pair, match, mismatch, gap_open, gap_extend);
        });
}

profile_traceback::PreparedAffineCigar
prepared_affine_cigar(nb::handle query, nb::handle target, std::int64_t match,
                      std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                      std::uint32_t width, bool local) {
    const InputHold held_query(query, "query"), held_target(target, "target");
    const std::int64_t score = affine_optimum(local, held_query, held_target, match, mismatch,
                                              gap_open, gap_extend, width);
    using profile_traceback::AlignmentKind;
    return {farrar_preprocess_pair(held_query.get(), held_target.get(), match, mismatch, gap_open,
                                   gap_extend, width),
            match,
            mismatch,
            gap_open,
            gap_extend,
            score,
            local ? AlignmentKind::Local : AlignmentKind::Global};
}

} // namespace tarnwick
