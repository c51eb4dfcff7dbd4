// Binding groups of the one-query-many-targets metric functions and extract, called by the
// module body in binding order.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

void bind_levenshtein_many_target(nanobind::module_ &m);
void bind_damerau_levenshtein_many_target(nanobind::module_ &m);
void bind_jaro_many_target(nanobind::module_ &m);
void bind_levenshtein_top_k(nanobind::module_ &m);
void bind_damerau_levenshtein_top_k(nanobind::module_ &m);
void bind_jaro_top_k(nanobind::module_ &m);
void bind_extract(nanobind::module_ &m);

} // namespace tarnwick
