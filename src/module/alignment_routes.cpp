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
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"
#include "frame/prepare.h"
#include "frame/sequence_view.h"
#include "module/score_routes.h"
#include "traceback/affine_cigar.h"
#include "traceback/affine_path.h"
#include "traceback/linear_traceback.h"
#include "traceback/traceback_engines.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

bool local(AlignmentKind kind) { return kind == AlignmentKind::Local; }

// Found may be any record with a score, the four range ends and a cigar; the cigar is moved into
// the path, so found is taken by value.
template <class Found> AlignmentPath path_of_cigar(Found found) {
    return alignment_path_from_cigar(found.score, found.query_start, found.query_end,
                                     found.target_start, found.target_end, std::move(found.cigar));
}

// Runs the backend's score-first masked linear SW engine with gap_open as the linear gap; the
// engine reports an unsupported width by returning false, which raises width_error. Callers reach
// it only for MaskedLinear, which trace_engine picks only when the traceback table exists.
ScoredCigar masked_cigar(const FarrarPair &pair, const AlignmentScores &s,
                         const char *width_error) {
    ScoredCigar found;
    if (!active_backend().traceback->sw_score_first_masked_cigar(pair, s.match, s.mismatch,
                                                                 s.gap_open, found))
        raise_runtime_error(width_error);
    return found;
}

// The global linear path of one encoded pair: the full-matrix walk, on the backend's banded
// fills where it has them.
AlignmentPath global_linear_path(const FarrarPair &pair, const AlignmentScores &s) {
    // A backend without banded fills falls back to the full-matrix linear traceback.
    const BandedLinearEngines *banded = active_backend().banded_linear;
    if (!banded)
        return nw_linear_traceback_path(pair, s.match, s.mismatch, s.gap_open);
    // Runs the body with C as the cell type matching the pair's width.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        const std::size_t m = pair.query_channels.size(), n = pair.target_channels.size();
        std::string operations = nw_banded_linear_operations<C>(
            *banded, pair.query_channels.data(), m, pair.target_channels.data(), n, C(s.match),
            C(s.mismatch), C(s.gap_open));
        // The walk follows an optimal alignment: its operations rescore to H(m, n).
        C score = 0;
        for (const char op : operations)
            score = static_cast<C>(score + (op == '='   ? s.match
                                            : op == 'X' ? s.mismatch
                                                        : s.gap_open));
        // A global path always spans the whole query [0, m) and the whole target [0, n).
        return alignment_path_from_operations(score, 0, m, 0, n, std::move(operations));
    });
}

// The path of one encoded pair by a linear or a path-mode engine; `masked_error` is the width
// error of the masked engine.
AlignmentPath traced_path(TraceEngine engine, AlignmentKind kind, const FarrarPair &pair,
                          const AlignmentScores &s, const char *masked_error) {
    // Dispatches to the engine trace_engine chose; LinearCigar and ScoredAffine produce no path
    // here and raise, and the callers in this file never pass them.
    switch (engine) {
    case TraceEngine::MaskedLinear:
        return path_of_cigar(masked_cigar(pair, s, masked_error));
    case TraceEngine::MatrixLinear:
        // Local linear paths use the profile traceback, global ones the banded or full-matrix
        // walk.
        return local(kind) ? smith_waterman_linear_profile_path(pair, s)
                           : global_linear_path(pair, s);
    case TraceEngine::StripedAffine: {
        const TracebackEngines &engines = *active_backend().traceback;
        // Both striped tracebacks share one signature and write the path through the out
        // parameter, returning false for an unsupported width.
        const auto trace =
            local(kind) ? engines.sw_affine_striped_traceback : engines.nw_affine_striped_traceback;
        AlignmentPath path;
        if (!trace(pair, s.match, s.mismatch, s.gap_open, s.gap_extend, path))
            raise_runtime_error("unsupported affine striped traceback width");
        return path;
    }
    case TraceEngine::MatrixAffine:
        // Full-matrix affine path, the choice for paths when the backend has no traceback table.
        return affine_path_full(kind, pair, s.match, s.mismatch, s.gap_open, s.gap_extend);
    case TraceEngine::LinearCigar:
    case TraceEngine::ScoredAffine:
        break;
    }
    raise_runtime_error("unsupported trace route");
}

// The affine CIGAR of a pair: scored first where the backend has affine score engines, by the
// score route of the same alignment kind, so the engine's banded attempt starts from the
// optimum; otherwise the engine computes the score itself. Both encodings read the held
// inputs.
CigarResult affine_cigar_result(AlignmentKind kind, nb::handle query, nb::handle target,
                                const AlignmentScores &s) {
    // Without the affine score table the optional stays empty and affine_cigar gets no starting
    // score; with it, the route's score also replaces the engine's score in the result.
    const InputHold held_query(query, "query"), held_target(target, "target");
    std::optional<std::int64_t> score;
    if (active_backend().affine_score)
        score = route_score(affine_score_route(kind, s), held_query.get(), held_target.get(), s);
    const FarrarPair pair = farrar_preprocess_pair(held_query.get(), held_target.get(), s);
    CigarResult result =
        affine_cigar(kind, pair, s.match, s.mismatch, s.gap_open, s.gap_extend, score);
    if (score)
        result.score = *score;
    return result;
}

} // namespace

AlignmentPath smith_waterman_linear_profile_path(const FarrarPair &pair, const AlignmentScores &s) {
    return linear_traceback_path(AlignmentKind::Local, pair, s.match, s.mismatch, s.gap_open);
}

// Linear gaps: local with a traceback table always takes the masked engine; otherwise Cigar output
// takes LinearCigar and the others MatrixLinear. LinearPositive always takes MatrixLinear. Affine
// models: Cigar output, or PathInfo with a traceback table, takes ScoredAffine; the rest take
// StripedAffine with a table and MatrixAffine without. E.g. a global affine PathInfo on a backend
// without traceback gives MatrixAffine.
TraceEngine trace_engine(TraceOutput output, AlignmentKind kind, const AlignmentScores &scores) {
    const bool vector = active_backend().traceback != nullptr;
    switch (scores.gap_model()) {
    case GapModel::Linear:
        if (local(kind) && vector)
            return TraceEngine::MaskedLinear;
        return output == TraceOutput::Cigar ? TraceEngine::LinearCigar : TraceEngine::MatrixLinear;
    case GapModel::LinearPositive:
        return TraceEngine::MatrixLinear;
    case GapModel::Affine:
    case GapModel::AffinePositive:
        break;
    }
    if (output == TraceOutput::Cigar || (vector && output == TraceOutput::PathInfo))
        return TraceEngine::ScoredAffine;
    return vector ? TraceEngine::StripedAffine : TraceEngine::MatrixAffine;
}

// Both encodings read the same held inputs, so a one-shot iterable serves the two of them;
// the generic one comes first, so its errors win.
template <AlignmentKind kind>
AlignmentResult route_path(nb::handle query, nb::handle target, const AlignmentScores &s) {
    const TraceEngine engine = trace_engine(TraceOutput::Path, kind, s);
    const InputHold held_query(query, "query"), held_target(target, "target");
    // alignment_result_from_path combines this generic preparation with the path traced from the
    // Farrar encoding.
    const PreparedPair prepared = prepare_pair(held_query.get(), held_target.get(), s);
    const FarrarPair pair = farrar_preprocess_pair(held_query.get(), held_target.get(), s);
    return alignment_result_from_path(
        prepared,
        traced_path(engine, kind, pair, s, "unsupported score-first masked linear SW CIGAR width"));
}

template <AlignmentKind kind>
AlignmentPath route_path_info(nb::handle query, nb::handle target, const AlignmentScores &s) {
    const TraceEngine engine = trace_engine(TraceOutput::PathInfo, kind, s);
    // ScoredAffine path information is built from the affine CIGAR result, which holds its own
    // inputs; the other engines encode the pair once here.
    if (engine == TraceEngine::ScoredAffine)
        return path_of_cigar(affine_cigar_result(kind, query, target, s));
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    return traced_path(engine, kind, pair, s,
                       "unsupported score-first masked linear SW path-info width");
}

template <AlignmentKind kind>
std::string route_cigar(nb::handle query, nb::handle target, const AlignmentScores &s) {
    // Cigar output yields ScoredAffine, MaskedLinear, LinearCigar or, for LinearPositive gaps,
    // MatrixLinear; the default branch takes that last case, lifting the CIGAR out of the path
    // information.
    switch (trace_engine(TraceOutput::Cigar, kind, s)) {
    case TraceEngine::ScoredAffine:
        return affine_cigar_by_width<kind>(query, target, s);
    case TraceEngine::MaskedLinear:
    case TraceEngine::LinearCigar:
        return linear_cigar<kind>(query, target, s);
    default:
        return std::move(route_path_info<kind>(query, target, s).cigar);
    }
}

template <AlignmentKind kind>
std::string affine_cigar_by_width(nb::handle query, nb::handle target, const AlignmentScores &s) {
    return std::move(affine_cigar_result(kind, query, target, s).cigar);
}

template <AlignmentKind kind>
std::string linear_cigar(nb::handle query, nb::handle target, const AlignmentScores &s) {
    // Recomputes the engine so the function can be called on its own; only the masked engine
    // differs from the per-kind linear CIGARs below.
    const TraceEngine engine = trace_engine(TraceOutput::Cigar, kind, s);
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    if (engine == TraceEngine::MaskedLinear)
        return std::move(
            masked_cigar(pair, s, "unsupported score-first masked linear SW CIGAR width").cigar);
    if (local(kind))
        return sw_linear_traceback_cigar(pair, s.match, s.mismatch, s.gap_open);
    // Global linear CIGAR in linear space, given the backend's banded fills table, which is null
    // on backends without it.
    return nw_linear_space_cigar(pair, s.match, s.mismatch, s.gap_open,
                                 active_backend().banded_linear);
}

template <AlignmentKind kind>
std::string route_checkpointed_cigar(nb::handle query, nb::handle target,
                                     const AlignmentScores &s) {
    // No score-first step: the checkpointed engine gets the encoded pair and the affine values,
    // and only its CIGAR is kept.
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    return affine_checkpointed_cigar(kind, pair, s.match, s.mismatch, s.gap_open, s.gap_extend)
        .cigar;
}

template <AlignmentKind kind>
profile_traceback::PreparedAffineCigar
route_prepared_affine_cigar(nb::handle query, nb::handle target, const AlignmentScores &s) {
    // Here the score is always computed by the score route of the same kind, then stored in the
    // record with the encoded pair, the four score values and the kind, in the record's field
    // order.
    const InputHold held_query(query, "query"), held_target(target, "target");
    const std::int64_t score =
        route_score(affine_score_route(kind, s), held_query.get(), held_target.get(), s);
    return {farrar_preprocess_pair(held_query.get(), held_target.get(), s),
            s.match,
            s.mismatch,
            s.gap_open,
            s.gap_extend,
            score,
            kind};
}

// An empty optional means the trade engine gives no CIGAR for this pair, and the caller falls
// back.
std::optional<std::string> sw_trade_cigar_by_width(nb::handle query, nb::handle target,
                                                   const AlignmentScores &s) {
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    return sw_trade_cigar(pair, s.match, s.mismatch, s.gap_open);
}

std::string route_trade_cigar(nb::handle query, nb::handle target, const AlignmentScores &s) {
    // Only the plain Linear gap model tries the trade engine; every other model goes straight to
    // the ordinary local CIGAR dispatch.
    if (s.gap_model() != GapModel::Linear)
        return sw_cigar_dispatch(query, target, s);
    // The fallback encodes the pair again: both read the inputs held once.
    const InputHold held_query(query, "query"), held_target(target, "target");
    if (std::optional<std::string> cigar =
            sw_trade_cigar_by_width(held_query.get(), held_target.get(), s))
        return std::move(*cigar);
    return sw_cigar_dispatch(held_query.get(), held_target.get(), s);
}

// Explicit instantiations, for both kinds, of every route template defined above.
#define TARNWICK_INSTANTIATE(kind)                                                                 \
    template AlignmentResult route_path<kind>(nb::handle, nb::handle, const AlignmentScores &);    \
    template AlignmentPath route_path_info<kind>(nb::handle, nb::handle, const AlignmentScores &); \
    template std::string route_cigar<kind>(nb::handle, nb::handle, const AlignmentScores &);       \
    template std::string affine_cigar_by_width<kind>(nb::handle, nb::handle,                       \
                                                     const AlignmentScores &);                     \
    template std::string linear_cigar<kind>(nb::handle, nb::handle, const AlignmentScores &);      \
    template std::string route_checkpointed_cigar<kind>(nb::handle, nb::handle,                    \
                                                        const AlignmentScores &);                  \
    template profile_traceback::PreparedAffineCigar route_prepared_affine_cigar<kind>(             \
        nb::handle, nb::handle, const AlignmentScores &);
TARNWICK_INSTANTIATE(AlignmentKind::Local)
TARNWICK_INSTANTIATE(AlignmentKind::Global)
#undef TARNWICK_INSTANTIATE

} // namespace tarnwick
