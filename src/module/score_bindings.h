// Python bindings of the linear-gap score functions and the prepared linear score classes, in
// the groups the module body binds at their places in the binding table.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// _PreparedSmithWatermanFarrarScore, _prepare_smith_waterman_farrar_score,
// _smith_waterman_farrar_score_prepared.
void bind_prepared_farrar_score(nanobind::module_ &m);
// _PreparedScoreBatch and its six prepare and evaluate functions (_avx2 only).
void bind_prepared_score_batch(nanobind::module_ &m);

} // namespace tarnwick
