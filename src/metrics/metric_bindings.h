// Binding groups of the metric functions, called by the module body in binding order.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

void bind_levenshtein_pair_functions(nanobind::module_ &m);
void bind_hamming_functions(nanobind::module_ &m);
void bind_indel_functions(nanobind::module_ &m);
void bind_hamming_top_k(nanobind::module_ &m);
void bind_indel_top_k(nanobind::module_ &m);

void bind_damerau_levenshtein_pair_functions(nanobind::module_ &m);
void bind_true_damerau_levenshtein_functions(nanobind::module_ &m);
void bind_jaro_pair_functions(nanobind::module_ &m);
void bind_true_damerau_levenshtein_top_k(nanobind::module_ &m);

} // namespace tarnwick
