// The top-k result list of every one-query top-k function: (target, score, index) tuples of
// the k best targets, in input order when k covers every target, otherwise in the array order
// of the selection heap (worst kept entry first).
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>

namespace tarnwick {

// items[j] is the target object of scores[j]; a later target replaces the heap's root, the
// worst kept entry, only when strictly better, so NaN never enters. Which of several equal
// scores is kept is decided by the heap's arrangement, not by target order.
nanobind::list build_top_k_list(PyObject *const *items, const std::vector<std::int64_t> &scores,
                                std::uint64_t k, bool larger_is_better);
nanobind::list build_top_k_list(PyObject *const *items, const std::vector<double> &scores,
                                std::uint64_t k, bool larger_is_better);

} // namespace tarnwick
