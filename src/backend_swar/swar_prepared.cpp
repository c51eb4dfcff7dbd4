// Builders and evaluation of the SWAR prepared score objects.
#include "backend_swar/swar_prepared.h"

#include <optional>

#include "backend_swar/swar_kernels.h"
#include "backend_swar/swar_scalar_kernels.h"
#include "frame/cell_width.h"
#include "score/score_shortcuts.h"

namespace tarnwick::backend_swar::detail {

namespace {

// Merges the lambdas into one visitor, so std::visit picks by overload resolution: for the scalar
// alternative the exact `Scalar...State &` lambda beats the generic `auto &` one, and every lane
// state goes to the generic one.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};
// Deduction guide, so `Overloaded{lambda, lambda}` deduces its bases from the lambdas' types
// without naming them.
template <class... F> Overloaded(F...) -> Overloaded<F...>;

// Asks for a closed-form local linear score over the encoded channel codes; the result's `known`
// flag says whether `score` applies, and when it is false the score has to come from a kernel.
ScoreShortcut linear_shortcut(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                              std::int64_t gap) {
    return farrar_sw_score_shortcut(pair.query_channels.data(), pair.query_channels.size(),
                                    pair.target_channels.data(), pair.target_channels.size(), match,
                                    mismatch, gap);
}

// Builds a lane state with the shortcut tried once here: when it is known, the state stores the
// score as `cached_score` and builds no profile or work rows.
template <class T>
SwarLinearState<T> linear_state(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                                std::int64_t gap) {
    const ScoreShortcut known = linear_shortcut(pair, match, mismatch, gap);
    return swar_build_linear_state<T>(pair, match, mismatch, gap,
                                      known.known ? std::optional(known.score) : std::nullopt);
}

} // namespace

// Dispatches on `pair.width` to a cell type C and builds the matching variant alternative, so the
// alternative chosen decides which kernel evaluation will run.
PreparedSmithWatermanFarrarScore swar_make_prepared_score(const FarrarPair &pair,
                                                          std::int64_t match, std::int64_t mismatch,
                                                          std::int64_t gap) {
    return with_cell_type(pair.width, "unsupported Farrar score width",
                          [&]<class C>() -> PreparedSmithWatermanFarrarScore {
                              // `if constexpr` keeps 64-bit C away from the lane builders, which
                              // are instantiated only for 8-, 16- and 32-bit lanes; the variant
                              // has no 64-bit lane alternative either. The scalar state stores the
                              // pair and scores and does no work at build.
                              if constexpr (sizeof(C) == 8)
                                  return {ScalarLinearState{pair, match, mismatch, gap}};
                              else
                                  return {linear_state<C>(pair, match, mismatch, gap)};
                          });
}

PreparedAffineScore swar_make_prepared_affine_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap_open,
                                                    std::int64_t gap_extend) {
    // Same width dispatch as the linear builder. No shortcut is tried for affine gaps, so every
    // lane state gets its profile and work rows built.
    return with_cell_type(
        pair.width, "unsupported SWAR affine score width", [&]<class C>() -> PreparedAffineScore {
            if constexpr (sizeof(C) == 8)
                return {ScalarAffineState{pair, match, mismatch, gap_open, gap_extend}};
            else
                return {swar_build_affine_state<C>(pair, match, mismatch, gap_open, gap_extend)};
        });
}

// Scores whichever alternative was built. For 64-bit cells the shortcut is recomputed on each call
// and the row kernel runs only when no closed form applies. Lane states go to the striped kernel,
// which answers a cached score without running.
std::int64_t swar_score_prepared(PreparedSmithWatermanFarrarScore &prepared) {
    return std::visit(Overloaded{[](ScalarLinearState &s) {
                                     const ScoreShortcut known =
                                         linear_shortcut(s.pair, s.match, s.mismatch, s.gap);
                                     if (known.known)
                                         return known.score;
                                     return swar_sw_linear_channel_score(
                                         s.pair.query_channels.data(), s.pair.query_channels.size(),
                                         s.pair.target_channels.data(),
                                         s.pair.target_channels.size(), s.match, s.mismatch, s.gap);
                                 },
                                 [](auto &state) { return swar_sw_linear_striped_kernel(state); }},
                      prepared.state);
}

// Local affine score. The scalar state runs the 64-bit row kernel with no shortcut, and lane
// states run the striped kernel.
std::int64_t swar_score_prepared_affine(PreparedAffineScore &prepared) {
    return std::visit(
        Overloaded{[](ScalarAffineState &s) {
                       return swar_sw_affine_score64(
                           s.pair.query_channels.data(), s.pair.query_channels.size(),
                           s.pair.target_channels.data(), s.pair.target_channels.size(), s.match,
                           s.mismatch, s.gap_open, s.gap_extend);
                   },
                   [](auto &state) {
                       // The kernel gets each target position's profile-row offset, which the
                       // builder filled with one entry per target symbol.
                       return swar_sw_affine_striped_kernel(state, state.target_row_offsets.data(),
                                                            state.target_row_offsets.size());
                   }},
        prepared.state);
}

// Global affine score from the same prepared object as the local one. The scalar state runs the
// 64-bit global row kernel, and lane states run the global state kernel, which computes its
// borders on every call.
std::int64_t swar_score_prepared_nw_affine(PreparedAffineScore &prepared) {
    return std::visit(Overloaded{[](ScalarAffineState &s) {
                                     return swar_nw_affine_score64(
                                         s.pair.query_channels.data(), s.pair.query_channels.size(),
                                         s.pair.target_channels.data(),
                                         s.pair.target_channels.size(), s.match, s.mismatch,
                                         s.gap_open, s.gap_extend);
                                 },
                                 [](auto &state) { return swar_nw_affine_state_score(state); }},
                      prepared.state);
}

} // namespace tarnwick::backend_swar::detail
