// extract: the top-k list of one query against many targets under a scorer chosen by id.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

namespace tarnwick {

// Targets are frozen first, then the id is checked (ValueError "unknown Scorer value" for
// anything outside 0 to 11), then the processor guard runs for the ids whose scorer has
// vector kernels; the scores of that one reading of the targets give the list.
nanobind::list extract_by_scorer(nanobind::handle query, nanobind::handle targets,
                                 std::int32_t scorer, std::uint64_t k);

} // namespace tarnwick
