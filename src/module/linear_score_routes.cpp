// Routes of the linear-gap scores to the engines of the active backend.
#include "module/linear_score_routes.h"

#include "frame/backend.h"
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"
#include "frame/prepare.h"
#include "score/score_shortcuts.h"
#include "score/score_engines.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Dereferences the score engine table of whichever backend is active at the time of the call, so
// every route below reads it fresh; a backend has to be set (define_module sets it before binding
// anything) or this dereference has nothing to point at.
const ScoreEngines &engines() { return *active_backend().score; }

using AntidiagonalScore = std::int64_t (*)(unsigned, const void *, std::uint64_t, const void *,
                                           std::uint64_t, std::int64_t, std::int64_t,
                                           std::int64_t);
using TokenShortcut = ScoreShortcut (*)(const void *, std::size_t, const void *, std::size_t,
                                        std::int64_t, std::int64_t, std::int64_t);

// One instance per token type and kind, so a width can be stored as a plain TokenShortcut pointer:
// the untyped token pointers are cast back to T, and the compile-time `local` picks the local or
// the global closed form.
template <class T, bool local>
ScoreShortcut token_shortcut(const void *query, std::size_t m, const void *target,
                             std::size_t n, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap) {
    const T *q = static_cast<const T *>(query), *t = static_cast<const T *>(target);
    return local ? sw_score_shortcut<T>(q, m, t, n, match, mismatch, gap)
                 : nw_score_shortcut<T>(q, m, t, n, match, mismatch, gap);
}

// The tokens of the pair's width: the closed form, else the anti-diagonal kernel. The scores
// are narrowed to the width first (they fit whenever a side is non-empty).
template <bool local>
std::int64_t linear_generic_score(const PreparedPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap) {
    // All three are filled only by the width switch below; each supported width sets them before
    // the shortcut is called.
    const void *q = nullptr, *t = nullptr;
    TokenShortcut shortcut = nullptr;
    // Only the shortcut sees these truncated copies. At width 8, a match of 200 becomes
    // static_cast<int8_t>(200) = -56 here, while the anti-diagonal kernel below still gets 200.
    std::int64_t narrowed[3] = {match, mismatch, gap};
    // The lambda is instantiated once per token type; std::get needs the stored token vectors to
    // hold exactly that element type, so pair.width and the encoding must agree.
    auto view = [&]<class T>() {
        q = std::get<std::vector<T>>(pair.query_tokens).data();
        t = std::get<std::vector<T>>(pair.target_tokens).data();
        shortcut = &token_shortcut<T, local>;
        using Signed = std::make_signed_t<T>;
        for (std::int64_t &score : narrowed)
            score = static_cast<Signed>(score);
    };
    switch (pair.width) {
    case 8:
        view.template operator()<std::uint8_t>();
        break;
    case 16:
        view.template operator()<std::uint16_t>();
        break;
    case 32:
        view.template operator()<std::uint32_t>();
        break;
    case 64:
        view.template operator()<std::uint64_t>();
        break;
    default:
        raise_runtime_error("unsupported kernel width");
    }
    // The counts come from the encoded tokens, not from the Python arguments.
    const std::size_t m = token_count(pair.query_tokens), n = token_count(pair.target_tokens);
    const ScoreShortcut known = shortcut(q, m, t, n, narrowed[0], narrowed[1], narrowed[2]);
    // When the closed form settles the score, the anti-diagonal kernel is never run.
    if (known.known)
        return known.score;
    // The fallback gets the width so it can dispatch on it, and the original 64-bit scores rather
    // than the narrowed ones.
    const AntidiagonalScore kernel =
        local ? engines().sw_antidiagonal_score : engines().nw_antidiagonal_score;
    return kernel(pair.width, q, m, t, n, match, mismatch, gap);
}

// A requested width below the storage width of a str argument is refused before encoding
// (the target is looked at first).
void check_str_storage_width(nb::handle query, nb::handle target, std::uint32_t width) {
    // A width of 0 means none was requested, so there is nothing to compare against.
    if (width == 0)
        return;
    // Each str side contributes 8 bits per unit of its storage kind, and other sides contribute
    // nothing; if neither side is a str, widest stays 0 and the check passes. For example, a
    // target of kind 2 gives 16, so a width of 8 is refused.
    unsigned widest = 0;
    for (nb::handle side : {target, query})
        if (PyUnicode_Check(side.ptr()))
            widest = std::max(widest, 8u * static_cast<unsigned>(
                                                 unicode_storage(side.ptr()).kind));
    if (widest != 0 && width < widest)
        raise_value_error("width cannot be narrower than the automatically selected kernel width");
}

using FarrarScore = std::int64_t (*)(const FarrarPair &, std::int64_t, std::int64_t,
                                     std::int64_t);

// A positive gap takes the generic tokens everywhere; a backend whose token kernels serve
// every sign of the gap takes them always.
bool generic_linear_route(std::int64_t gap) {
    // With a positive gap the striped kernels are never used. With a gap of 0 or less, only a
    // backend flagged with token_linear_scores keeps the generic tokens.
    return gap > 0 || active_backend().has.token_linear_scores;
}

template <bool local>
std::int64_t linear_score(nb::handle query, nb::handle target, std::int64_t match,
                          std::int64_t mismatch, std::int64_t gap, std::uint32_t width) {
    // The str storage check runs only on the striped route, after the generic route has been ruled
    // out.
    if (generic_linear_route(gap)) {
        // The gap is passed as both the open and the extend value, which is the linear model as an
        // affine pair of equal values.
        const PreparedPair pair = prepare_pair(query, target, match, mismatch, gap, gap, width);
        return linear_generic_score<local>(pair, match, mismatch, gap);
    }
    check_str_storage_width(query, target, width);
    // Same equal open/extend pair as above, encoded as channels for the striped kernel of the
    // kind.
    const FarrarPair pair = farrar_preprocess_pair(query, target, match, mismatch, gap, gap, width);
    const FarrarScore kernel =
        local ? engines().sw_linear_farrar_score : engines().nw_linear_farrar_score;
    return kernel(pair, match, mismatch, gap);
}

using FarrarBatchScores = void (*)(const FarrarBatch &, std::int64_t, std::int64_t,
                                   std::int64_t, std::int64_t *);

// One encoding of the query against all targets; the result vector is sized by the number of
// target channels, and the engine writes one score into each slot in that order.
std::vector<std::int64_t> linear_scores_batch(FarrarBatchScores engine, nb::handle query,
                                              nb::handle targets, std::int64_t match,
                                              std::int64_t mismatch, std::int64_t gap,
                                              std::uint32_t width) {
    const FarrarBatch batch =
        farrar_preprocess_batch(query, targets, match, mismatch, gap, gap, width);
    std::vector<std::int64_t> scores(batch.target_channels.size());
    engine(batch, match, mismatch, gap, scores.data());
    return scores;
}

} // namespace

std::int64_t smith_waterman_linear_score(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap,
                                         std::uint32_t width) {
    return linear_score<true>(query, target, match, mismatch, gap, width);
}

std::int64_t needleman_wunsch_linear_score(nb::handle query, nb::handle target,
                                           std::int64_t match, std::int64_t mismatch,
                                           std::int64_t gap, std::uint32_t width) {
    return linear_score<false>(query, target, match, mismatch, gap, width);
}

// No generic route and no str storage check: the striped local kernel takes the encoding for every
// sign of the gap.
std::int64_t smith_waterman_linear_farrar_score(nb::handle query, nb::handle target,
                                                std::int64_t match, std::int64_t mismatch,
                                                std::int64_t gap, std::uint32_t width) {
    const FarrarPair pair = farrar_preprocess_pair(query, target, match, mismatch, gap, gap, width);
    return engines().sw_linear_farrar_score(pair, match, mismatch, gap);
}

std::vector<std::int64_t> smith_waterman_linear_scores_batch(nb::handle query,
                                                             nb::handle targets,
                                                             std::int64_t match,
                                                             std::int64_t mismatch,
                                                             std::int64_t gap,
                                                             std::uint32_t width) {
    return linear_scores_batch(engines().sw_linear_farrar_batch, query, targets, match, mismatch,
                               gap, width);
}

std::vector<std::int64_t> needleman_wunsch_linear_scores_batch(nb::handle query,
                                                               nb::handle targets,
                                                               std::int64_t match,
                                                               std::int64_t mismatch,
                                                               std::int64_t gap,
                                                               std::uint32_t width) {
    return linear_scores_batch(engines().nw_linear_farrar_batch, query, targets, match, mismatch,
                               gap, width);
}

PreparedScore prepared_score_from_inputs(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap,
                                         std::uint32_t width) {
    const FarrarPair pair = farrar_preprocess_pair(query, target, match, mismatch, gap, gap, width);
    // The pair is encoded once and handed to the engine's maker; the returned state is wrapped in
    // a PreparedScore.
    return PreparedScore(engines().make_prepared_score(pair, match, mismatch, gap, 0, 64, 0, true));
}

PreparedScoreBatch prepared_score_batch_from_inputs(nb::handle query, nb::handle targets,
                                                    std::int64_t match, std::int64_t mismatch,
                                                    std::int64_t gap, std::uint32_t width) {
    const FarrarBatch batch =
        farrar_preprocess_batch(query, targets, match, mismatch, gap, gap, width);
    // The batch is encoded once here; local and global evaluations then read this same state.
    return PreparedScoreBatch(
        engines().make_prepared_score_batch(batch, match, mismatch, gap, 0, 64, 0));
}

} // namespace tarnwick
