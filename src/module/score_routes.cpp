// Routes of the alignment scores to the engines of the active backend.
#include "module/score_routes.h"

#include <algorithm>
#include <type_traits>

#include "frame/backend.h"
#include "frame/cell_width.h"
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"
#include "frame/prepare.h"
#include "score/affine_scalar_score.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"
#include "score/score_shortcuts.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// The linear table is read directly; only the affine table below is tested for absence.
const ScoreEngines &linear_engines() { return *active_backend().score; }

const AffineScoreEngines &affine_engines() {
    // A backend may have no affine table; RuntimeError is raised before any input is encoded.
    const AffineScoreEngines *table = active_backend().affine_score;
    if (!table)
        raise_runtime_error("this backend has no striped affine score engines");
    return *table;
}

bool local(const ScoreRoute &route) { return route.kind == AlignmentKind::Local; }

// The tokens of the pair's width: the closed form, else the anti-diagonal kernel. The closed
// form takes the scores narrowed to the width (they fit whenever a side is non-empty), the
// kernel narrows them itself.
std::int64_t token_score(const ScoreRoute &route, const PreparedPair &pair,
                         const AlignmentScores &s) {
    // Carries the raw token pointers out of the width dispatch so the kernel call below can use
    // them, together with the closed-form result.
    struct Tokens {
        const void *query, *target;
        ScoreShortcut known;
    };
    const std::size_t m = token_count(pair.query_tokens), n = token_count(pair.target_tokens);
    // with_cell_type picks a signed cell type C from pair.width; std::get relies on both token
    // vectors holding the unsigned type of that same size.
    const Tokens tokens = with_cell_type(pair.width, "unsupported kernel width", [&]<class C>() {
        using T = std::make_unsigned_t<C>;
        const T *q = std::get<std::vector<T>>(pair.query_tokens).data();
        const T *t = std::get<std::vector<T>>(pair.target_tokens).data();
        // The values are cast to C and widened back. For example, with an 8-bit C, match 2,
        // mismatch -1 and gap -1 keep their values.
        const std::int64_t match = C(s.match), mismatch = C(s.mismatch), gap = C(s.gap_open);
        return Tokens{q, t,
                      local(route) ? sw_score_shortcut<T>(q, m, t, n, match, mismatch, gap)
                                   : nw_score_shortcut<T>(q, m, t, n, match, mismatch, gap)};
    });
    // When the closed form knows the score, no kernel runs.
    if (tokens.known.known)
        return tokens.known.score;
    const ScoreEngines &table = linear_engines();
    const auto kernel = local(route) ? table.sw_antidiagonal_score : table.nw_antidiagonal_score;
    // The anti-diagonal kernel gets the full int64 values and the width and narrows them itself.
    return kernel(pair.width, tokens.query, m, tokens.target, n, s.match, s.mismatch, s.gap_open);
}

// A requested width below the storage width of a str argument is refused before encoding
// (the target is looked at first).
void check_str_storage_width(nb::handle query, nb::handle target, std::uint32_t width) {
    // A width of 0 skips the check.
    if (width == 0)
        return;
    unsigned widest = 0;
    // Only str sides count; any other kind of argument leaves widest unchanged.
    for (nb::handle side : {target, query})
        if (PyUnicode_Check(side.ptr()))
            widest = std::max(widest, 8u * static_cast<unsigned>(unicode_storage(side.ptr()).kind));
    // widest stays 0 when neither side is a str, and then no width is refused.
    if (widest != 0 && width < widest)
        raise_value_error("width cannot be narrower than the automatically selected kernel width");
}

std::int64_t scalar_affine_score(const FarrarPair &pair, const AlignmentScores &s) {
    // The scalar Gotoh kernel runs at the cell type of the encoding's width, with all four values
    // cast to it.
    return with_cell_type(pair.width, "unsupported profile traceback width", [&]<class C>() {
        return sw_affine_scalar_score<C>(pair.query_channels.data(), pair.query_channels.size(),
                                         pair.target_channels.data(), pair.target_channels.size(),
                                         C(s.match), C(s.mismatch), C(s.gap_open), C(s.gap_extend));
    });
}

// `run` writes one score per target of the encoded batch into out[0 .. targets).
template <class Run>
std::vector<std::int64_t> batch_scores(bool present, const char *missing, nb::handle query,
                                       nb::handle targets, const AlignmentScores &s, Run run) {
    // A missing batch engine raises before the query and targets are encoded.
    if (!present)
        raise_runtime_error(missing);
    // One encoding for the query and every target, which the engine then scores in one call.
    const FarrarBatch batch = farrar_preprocess_batch(query, targets, s);
    // One slot per encoded target; with no targets the vector is empty and `run` gets an empty
    // buffer.
    std::vector<std::int64_t> scores(batch.target_channels.size());
    run(batch, scores.data());
    return scores;
}

} // namespace

ScoreRoute score_route(AlignmentKind kind, const AlignmentScores &scores) {
    return is_linear(scores.gap_model()) ? linear_score_route(kind, scores)
                                         : affine_score_route(kind, scores);
}

ScoreRoute linear_score_route(AlignmentKind kind, const AlignmentScores &scores) {
    // A positive gap always goes to the token engine, and so does every gap sign in a backend with
    // token linear scores.
    if (has_positive_gap(scores.gap_model()) || active_backend().has.token_linear_scores)
        return {kind, ScoreEngine::Tokens};
    // The third field is storage_width_check, set only here, so only the combined functions'
    // striped route refuses narrow widths before encoding.
    return {kind, ScoreEngine::StripedLinear, true};
}

ScoreRoute farrar_score_route(const AlignmentScores &scores) {
    const bool linear = is_linear(scores.gap_model());
    // The kind is always Local, and storage_width_check stays false on the Farrar route.
    return {AlignmentKind::Local, linear ? ScoreEngine::StripedLinear : ScoreEngine::StripedAffine};
}

ScoreRoute affine_score_route(AlignmentKind kind, const AlignmentScores &scores) {
    // Only a local alignment with a positive gap goes to scalar Gotoh; a global one with a
    // positive gap stays on the striped affine kernels.
    if (kind == AlignmentKind::Local && has_positive_gap(scores.gap_model()))
        return {kind, ScoreEngine::ScalarAffine};
    return {kind, ScoreEngine::StripedAffine};
}

ScoreRoute list_route(ScoreRoute pair_route, const AlignmentScores &scores) {
    // Only the striped engines have batch forms; Tokens and ScalarAffine routes always score
    // target by target.
    const bool striped = pair_route.engine == ScoreEngine::StripedLinear ||
                         pair_route.engine == ScoreEngine::StripedAffine;
    // batch is overwritten in both directions, so a pair_route that came in with batch set loses
    // it when the conditions fail.
    pair_route.batch =
        striped && active_backend().has.batch_states && !has_positive_gap(scores.gap_model());
    return pair_route;
}

std::int64_t route_score(const ScoreRoute &route, nb::handle query, nb::handle target,
                         const AlignmentScores &s) {
    switch (route.engine) {
    case ScoreEngine::Tokens:
        // The token route encodes with prepare_pair, not the channel encoding the other engines
        // use.
        return token_score(route, prepare_pair(query, target, s), s);
    case ScoreEngine::StripedLinear: {
        // The width check must come before farrar_preprocess_pair, which would otherwise encode at
        // the narrower width.
        if (route.storage_width_check)
            check_str_storage_width(query, target, s.width);
        const FarrarPair pair = farrar_preprocess_pair(query, target, s);
        const ScoreEngines &table = linear_engines();
        const auto kernel =
            local(route) ? table.sw_linear_farrar_score : table.nw_linear_farrar_score;
        return kernel(pair, s.match, s.mismatch, s.gap_open);
    }
    case ScoreEngine::ScalarAffine:
        return scalar_affine_score(farrar_preprocess_pair(query, target, s), s);
    case ScoreEngine::StripedAffine: {
        // The affine table is fetched before encoding, so a backend without one fails before the
        // inputs are read.
        const AffineScoreEngines &table = affine_engines();
        const FarrarPair pair = farrar_preprocess_pair(query, target, s);
        const auto kernel =
            local(route) ? table.sw_affine_farrar_score : table.nw_affine_farrar_score;
        return kernel(pair, s.match, s.mismatch, s.gap_open, s.gap_extend);
    }
    }
    // Reached only when route.engine holds a value outside the four enumerators.
    raise_runtime_error("unsupported score route");
}

std::vector<std::int64_t> route_batch_scores(const ScoreRoute &route, nb::handle query,
                                             nb::handle targets, const AlignmentScores &s) {
    // Every engine other than StripedAffine falls to the linear batch engines below.
    if (route.engine == ScoreEngine::StripedAffine) {
        const AffineScoreEngines &table = affine_engines();
        const auto engine =
            local(route) ? table.sw_affine_farrar_batch : table.nw_affine_farrar_batch;
        // The null test is handed to batch_scores, which raises before encoding when this kind has
        // no batch engine.
        return batch_scores(engine != nullptr, "this backend has no batch affine score engines",
                            query, targets, s, [&](const FarrarBatch &batch, std::int64_t *out) {
                                engine(batch, s.match, s.mismatch, s.gap_open, s.gap_extend, out);
                            });
    }
    const ScoreEngines &table = linear_engines();
    const auto engine = local(route) ? table.sw_linear_farrar_batch : table.nw_linear_farrar_batch;
    return batch_scores(engine != nullptr, "this backend has no batch linear score engines", query,
                        targets, s, [&](const FarrarBatch &batch, std::int64_t *out) {
                            engine(batch, s.match, s.mismatch, s.gap_open, out);
                        });
}

PreparedScore prepared_score_from_inputs(nb::handle query, nb::handle target,
                                         const AlignmentScores &s) {
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    // The state is built from the pair and s.gap_open alone; gap_extend is not passed, which is
    // why callers require equal gap values.
    return PreparedScore(linear_engines().make_prepared_score(pair, s.match, s.mismatch, s.gap_open,
                                                              0, 64, 0, true));
}

PreparedScoreBatch prepared_score_batch_from_inputs(nb::handle query, nb::handle targets,
                                                    const AlignmentScores &s) {
    // One encoded batch yields a single state that both local and global evaluation run on.
    const FarrarBatch batch = farrar_preprocess_batch(query, targets, s);
    return PreparedScoreBatch(linear_engines().make_prepared_score_batch(batch, s.match, s.mismatch,
                                                                         s.gap_open, 0, 64, 0));
}

} // namespace tarnwick
