// Python bindings of the prepared affine score classes and their functions.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// _PreparedAffineScore with its three prepare and three evaluate functions.
void bind_prepared_affine_score(nanobind::module_ &m);
// _PreparedAffineScoreBatch with its six functions (modules with batch states only).
void bind_prepared_affine_score_batch(nanobind::module_ &m);

} // namespace tarnwick
