// Targets of at most 64 bytes packed as the patterns of narrow lanes: the plain view the packed
// kernels read, free of any library type so that it means the same in every instruction set.
#pragma once

#include <cstdint>

namespace tarnwick {

// Bytes of one lane-table row: one 256-bit vector.
inline constexpr std::uint64_t packed_row_bytes = 32;

// One lane width. Group g holds 256 / lane_bits targets, one per lane; lane k of row c of its
// table has bit i set where position i of the lane's target holds the byte of code c (code 0
// is the row of bytes no target holds: all zero). The query is the text run through the lanes.
struct PackedClassView {
    unsigned lane_bits = 8;   // 8, 16, 32 or 64
    std::uint64_t lanes = 32; // 256 / lane_bits
    std::uint64_t groups = 0;
    std::uint64_t rows = 1;                // table rows per group: the codes
    const std::uint8_t *tables = nullptr;  // groups * rows * 32 bytes
    const std::uint8_t *masks = nullptr;   // groups * 32 bytes: the low length bits of each lane
    const std::uint8_t *lengths = nullptr; // groups * 32 bytes: each lane's target length
    // groups * lanes: the lane's target index; a lane without a target repeats lane 0's index,
    // and the kernels write the lanes of a group from the last to lane 0.
    const std::uint32_t *index = nullptr;
};

// Queries run through the lanes together (a tile of rows): each already recoded to the pack's
// codes, with its length, and the row that receives its values (indexed by target index).
template <class Out> struct PackedQueries {
    const std::uint8_t *const *codes;
    const std::uint64_t *lengths;
    Out *const *out;
    std::uint64_t count;
};

enum class PackedMetric : int { levenshtein = 0, damerau_levenshtein = 1, indel = 2 };

// Exact quotients the Jaro kernels look up instead of dividing: ratio[c * 257 + x] = c / x for
// 0 <= c <= 64, 1 <= x <= 256, and transposed[c * 33 + t] = (c - t) / c for 1 <= c <= 64,
// t <= c / 2. Every entry is the double division the per-pair Jaro performs; the entries with
// c = 0 or x = 0 are 0.
struct JaroQuotients {
    const double *ratio;
    const double *transposed;
};

// The packed-target kernels of one instruction set (kernel_table.h): every query of `queries`
// against groups [group_begin, group_end) of one lane class, each value written to the query's
// row at the target's index. Distances are exact (no cutoff); Jaro takes queries of at most
// 256 bytes.
using PackedDistancesEntry = void (*)(const PackedClassView &cls, PackedMetric metric,
                                      std::uint64_t group_begin, std::uint64_t group_end,
                                      const PackedQueries<std::int64_t> &queries);
using PackedJaroEntry = void (*)(const PackedClassView &cls, std::uint64_t group_begin,
                                 std::uint64_t group_end, const PackedQueries<double> &queries,
                                 const JaroQuotients &quotients);

} // namespace tarnwick
