// Prepare functions of the SWAR prepared score objects.
#include "backend_swar/swar_prepared_entries.h"

#include "frame/arguments.h"
#include "frame/errors.h"
#include "frame/farrar_preprocess.h"

namespace nb = nanobind;

namespace tarnwick::backend_swar {

// Resolves the scores and width first, then stops on a non-linear gap model before the pair is
// encoded. The one linear gap handed on is `s.gap_open`, and the encoded pair is built exactly
// once per prepared object.
detail::PreparedSmithWatermanFarrarScore
swar_prepare_smith_waterman_farrar_score(nb::handle query, nb::handle target, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_score,
                                         nb::handle gap_open_score, nb::handle gap_extend_score,
                                         nb::handle width) {
    const AlignmentScores s = resolve_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    if (!is_linear(s.gap_model()))
        raise_linear_gaps_required();
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    return detail::swar_make_prepared_score(pair, s.match, s.mismatch, s.gap_open);
}

// No gap-model check here: linear and affine models both pass, and both `s.gap_open` and
// `s.gap_extend` reach the builder, so one object serves the local and the global evaluation.
detail::PreparedAffineScore
swar_prepare_affine_score(nb::handle query, nb::handle target, std::int64_t match,
                          std::int64_t mismatch, std::int64_t gap_score, nb::handle gap_open_score,
                          nb::handle gap_extend_score, nb::handle width) {
    const AlignmentScores s = resolve_alignment_scores(match, mismatch, gap_score, gap_open_score,
                                                       gap_extend_score, width);
    const FarrarPair pair = farrar_preprocess_pair(query, target, s);
    return detail::swar_make_prepared_affine_score(pair, s.match, s.mismatch, s.gap_open,
                                                   s.gap_extend);
}

} // namespace tarnwick::backend_swar
