// The score engine tables of the SWAR backend, which the shared score routes call: the SWAR
// striped kernels and 64-bit scalar kernels on channel codes, and the row kernels on generic
// tokens in the place the vector backends give their anti-diagonal kernels. No batch engines,
// no prepared states here: every list is scored pair by pair, and the SWAR prepared objects
// are classes of their own.
#include "backend_swar/swar_engines.h"
#include "profile/score_shortcuts.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"

namespace tarnwick {

namespace {

// The closed form first, then the kernel of the pair's width.
std::int64_t sw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap) {
    const ScoreShortcut known = farrar_sw_score_shortcut(
        pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
        pair.target_channels.size(), match, mismatch, gap);
    if (known.known)
        return known.score;
    return backend_swar::swar_sw_linear_farrar_score(pair, match, mismatch, gap);
}

} // namespace

const ScoreEngines &swar_score_engines() {
    static constexpr ScoreEngines table{
        .sw_linear_farrar_score = &sw_linear_farrar_score,
        .sw_antidiagonal_score = &backend_swar::swar_sw_linear_token_score,
        .nw_antidiagonal_score = &backend_swar::swar_nw_linear_token_score,
    };
    return table;
}

const AffineScoreEngines &swar_affine_score_engines() {
    static constexpr AffineScoreEngines table{
        .sw_affine_farrar_score = &backend_swar::swar_sw_affine_farrar_score,
        .nw_affine_farrar_score = &backend_swar::swar_nw_affine_farrar_score,
    };
    return table;
}

} // namespace tarnwick
