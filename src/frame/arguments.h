// Conversion of object-typed optional arguments and the gap-score defaults.
#pragma once

#include <cstdint>

#include <nanobind/nanobind.h>

#include "frame/alignment_scores.h"

namespace tarnwick {

// Integer conversion with implicit conversion: exact ints by value, floats refused,
// anything else through int(); a failure or an out-of-range value throws std::bad_cast.
std::int64_t cast_int64(nanobind::handle value);
std::uint32_t cast_width(nanobind::handle width);
std::int32_t cast_scorer_id(nanobind::handle scorer);

// None means automatic (0).
std::uint32_t resolve_width(nanobind::handle width);

struct GapScores {
    std::int64_t gap_open;
    std::int64_t gap_extend;
    bool is_linear() const { return gap_open == gap_extend; }
};

// gap_open defaults to gap_score, gap_extend to the resolved gap_open.
GapScores resolve_gap_scores(std::int64_t gap_score, nanobind::handle gap_open_score,
                             nanobind::handle gap_extend_score);

// The scores of an alignment entry: the width converted first, then the gap values resolved.
AlignmentScores resolve_alignment_scores(std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nanobind::handle gap_open_score,
                                         nanobind::handle gap_extend_score, nanobind::handle width);
// The same, then the processor guard: what an entry runs before it encodes anything.
AlignmentScores guarded_alignment_scores(std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nanobind::handle gap_open_score,
                                         nanobind::handle gap_extend_score, nanobind::handle width);

} // namespace tarnwick
