// Builders of AlignmentPath from operations, CIGAR text or an empty side.
#include "frame/alignment_path.h"

#include <utility>

#include "frame/edit_ops.h"

namespace tarnwick {

namespace {

// Sets only the AlignmentSpan base through a slice assignment. The strings stay empty and the
// totals stay zero for the caller to fill.
AlignmentPath with_ranges(std::int64_t score, std::uint64_t query_start, std::uint64_t query_end,
                          std::uint64_t target_start, std::uint64_t target_end) {
    AlignmentPath path;
    static_cast<AlignmentSpan &>(path) = {score, query_start, query_end, target_start, target_end};
    return path;
}

} // namespace

// The CIGAR is built before operations is moved out. Example: "==XID" gives matches 2, mismatches
// 1, insertions 1, deletions 1 and aligned_length 5.
AlignmentPath alignment_path_from_operations(std::int64_t score, std::uint64_t query_start,
                                             std::uint64_t query_end, std::uint64_t target_start,
                                             std::uint64_t target_end, std::string operations) {
    AlignmentPath path = with_ranges(score, query_start, query_end, target_start, target_end);
    path.cigar = operations_to_cigar(operations);
    // Only '=', 'X', 'I' and 'D' are counted. Any other letter adds to aligned_length alone.
    for (const char op : operations) {
        path.matches += op == '=';
        path.mismatches += op == 'X';
        path.insertions += op == 'I';
        path.deletions += op == 'D';
    }
    // The size is taken before the move on the next line empties operations.
    path.aligned_length = operations.size();
    path.operations = std::move(operations);
    return path;
}

AlignmentPath alignment_path_from_cigar(std::int64_t score, std::uint64_t query_start,
                                        std::uint64_t query_end, std::uint64_t target_start,
                                        std::uint64_t target_end, std::string cigar) {
    // The CIGAR is expanded before it is moved into the path. The totals come from the expansion
    // rather than a recount of operations.
    ExpandedCigar expanded = expand_cigar(cigar);
    AlignmentPath path = with_ranges(score, query_start, query_end, target_start, target_end);
    path.operations = std::move(expanded.operations);
    path.cigar = std::move(cigar);
    path.matches = expanded.matches;
    path.mismatches = expanded.mismatches;
    path.insertions = expanded.insertions;
    path.deletions = expanded.deletions;
    path.aligned_length = expanded.aligned_length;
    return path;
}

AlignmentPath empty_side_alignment_path(std::uint64_t query_length, std::uint64_t target_length,
                                        std::int64_t gap_open, std::int64_t gap_extend,
                                        bool local) {
    // A local alignment with an empty side is the all-zero path: score 0, empty ranges and no
    // operations.
    if (local)
        return {};
    // The gap length is the non-empty side; when both sides are empty it is 0 and the score is 0.
    // The sum is done in unsigned arithmetic so it wraps instead of overflowing. Example: query 3,
    // target 0, open -5, extend -1 gives -5 + 2 × -1 = -7.
    const std::uint64_t gap = query_length ? query_length : target_length;
    const std::int64_t score =
        gap ? static_cast<std::int64_t>(static_cast<std::uint64_t>(gap_open) +
                                        (gap - 1) * static_cast<std::uint64_t>(gap_extend))
            : 0;
    // One 'D' for each query symbol, then one 'I' for each target symbol. With one side empty this
    // is a single run of one letter.
    std::string operations(query_length, 'D');
    operations.append(target_length, 'I');
    return alignment_path_from_operations(score, 0, query_length, 0, target_length,
                                          std::move(operations));
}

} // namespace tarnwick
