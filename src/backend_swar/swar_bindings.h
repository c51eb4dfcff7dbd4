// Python bindings of the SWAR prepared score classes, at the places of the shared ones.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick::backend_swar {

// _PreparedSmithWatermanFarrarScore and its prepare and evaluate functions.
void bind_swar_prepared_farrar_score(nanobind::module_ &m);
// _PreparedAffineScore and its three prepare and three evaluate functions.
void bind_swar_prepared_affine_score(nanobind::module_ &m);

} // namespace tarnwick::backend_swar
