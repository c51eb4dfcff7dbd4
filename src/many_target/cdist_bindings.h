// Python bindings of the scorer registry and the all-pairs functions.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// Binds `_register_scorer`, `cdist`, `_ThresholdIterator`, `cdist_above_threshold` and
// `cdist_top_k`, in that order; with `swar` the three functions only resolve the scorer
// and then raise NotImplementedError.
void bind_cdist_functions(nanobind::module_ &m, bool swar);

// Registers the module's twelve batch scoring functions under their scorer ids.
void fill_scorer_registry(nanobind::module_ &m);

} // namespace tarnwick
