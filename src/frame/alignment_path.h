// The engine-side record of one alignment and the builders the engines finish with. Free of
// Python, for the engines too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// What every alignment record starts with: the score and the half-open 0-based ranges.
struct AlignmentSpan {
    std::int64_t score = 0;
    std::uint64_t query_start = 0;
    std::uint64_t query_end = 0;
    std::uint64_t target_start = 0;
    std::uint64_t target_end = 0;
};

// cigar is the CIGAR text of operations and the totals count its letters.
struct AlignmentPath : AlignmentSpan {
    std::string operations;
    std::string cigar;
    std::uint64_t matches = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t insertions = 0;
    std::uint64_t deletions = 0;
    std::uint64_t aligned_length = 0;
};

AlignmentPath alignment_path_from_operations(std::int64_t score, std::uint64_t query_start,
                                             std::uint64_t query_end, std::uint64_t target_start,
                                             std::uint64_t target_end, std::string operations);

// Keeps the text and takes operations and totals from its expansion.
AlignmentPath alignment_path_from_cigar(std::int64_t score, std::uint64_t query_start,
                                        std::uint64_t query_end, std::uint64_t target_start,
                                        std::uint64_t target_end, std::string cigar);

// A pair with an empty side: the all-zero path when local, else every query symbol deleted
// and every target symbol inserted, scored as one gap of the non-empty side.
AlignmentPath empty_side_alignment_path(std::uint64_t query_length, std::uint64_t target_length,
                                        std::int64_t gap_open, std::int64_t gap_extend, bool local);

} // namespace tarnwick
