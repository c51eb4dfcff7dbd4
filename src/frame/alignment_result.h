// The user-facing record of one alignment: score, ranges, operations and both sides rendered
// back into the caller's kind of object with gaps.
#pragma once

#include <cstdint>
#include <string>

#include <nanobind/nanobind.h>

#include "frame/alignment_path.h"
#include "frame/prepare.h"

namespace tarnwick {

// Copies take new references to the two sides, moves transfer them, destruction releases
// them; a result that takes part in a reference cycle is freed by the cyclic collector.
struct AlignmentResult : AlignmentSpan {
    nanobind::object aligned_query;
    nanobind::object aligned_target;
    std::string operations;
};

AlignmentResult alignment_result_from_path(const PreparedPair &pair, const AlignmentPath &path);
AlignmentResult alignment_result_from_operations(const PreparedPair &pair, std::int64_t score,
                                                 std::uint64_t query_start, std::uint64_t query_end,
                                                 std::uint64_t target_start,
                                                 std::uint64_t target_end, std::string operations);

} // namespace tarnwick
