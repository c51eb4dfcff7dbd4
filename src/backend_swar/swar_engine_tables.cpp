// The score engine tables of the SWAR backend, which the shared score routes call: the SWAR
// striped kernels and 64-bit scalar kernels on channel codes, and the row kernels on generic
// tokens in the place the vector backends give their anti-diagonal kernels. No global linear
// channel engine (every linear global pair is scored on the generic tokens), no batch engines
// and no prepared states: every list is scored pair by pair, and the SWAR prepared objects are
// classes of their own.
#include "backend_swar/swar_engines.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"
#include "score/score_shortcuts.h"

namespace tarnwick {

namespace {

struct SwarLinearEntries {
    // The closed form first, then the kernel of the pair's width.
    static std::int64_t farrar_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap) {
        const ScoreShortcut known = farrar_sw_score_shortcut(
            pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), match, mismatch, gap);
        if (known.known)
            return known.score;
        return backend_swar::swar_sw_linear_farrar_score(pair, match, mismatch, gap);
    }
};

constexpr ScoreEngines make_swar_score_engines() {
    return {
        .sw_linear_farrar_score = &SwarLinearEntries::farrar_score,
        .sw_antidiagonal_score = &backend_swar::swar_sw_linear_token_score,
        .nw_antidiagonal_score = &backend_swar::swar_nw_linear_token_score,
    };
}

constexpr AffineScoreEngines make_swar_affine_score_engines() {
    return {
        .sw_affine_farrar_score = &backend_swar::swar_sw_affine_farrar_score,
        .nw_affine_farrar_score = &backend_swar::swar_nw_affine_farrar_score,
    };
}

constexpr ScoreEngines score_engines_table = make_swar_score_engines();
constexpr AffineScoreEngines affine_score_engines_table = make_swar_affine_score_engines();

} // namespace

const ScoreEngines &swar_score_engines() { return score_engines_table; }

const AffineScoreEngines &swar_affine_score_engines() { return affine_score_engines_table; }

} // namespace tarnwick
