// Python bindings of the score functions and the prepared score classes that are not one per
// alignment kind, in the groups the module body binds at their places in the binding table.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// smith_waterman_farrar_score, smith_waterman_farrar_scores.
void bind_farrar_scores(nanobind::module_ &m);
// smith_waterman_top_k.
void bind_smith_waterman_top_k(nanobind::module_ &m);
// _PreparedSmithWatermanFarrarScore, _prepare_smith_waterman_farrar_score,
// _smith_waterman_farrar_score_prepared.
void bind_prepared_farrar_score(nanobind::module_ &m);
// _PreparedAffineScore with its three prepare and three evaluate functions.
void bind_prepared_affine_score(nanobind::module_ &m);
// _PreparedScoreBatch and its six prepare and evaluate functions (modules with batch states).
void bind_prepared_score_batch(nanobind::module_ &m);
// _PreparedAffineScoreBatch and its six functions (modules with batch states).
void bind_prepared_affine_score_batch(nanobind::module_ &m);

} // namespace tarnwick
