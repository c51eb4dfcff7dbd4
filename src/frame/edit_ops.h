// Edit operations of an alignment, their run lists and CIGAR text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// '=' match and 'X' mismatch consume a symbol of each side, 'I' a target symbol only, 'D' a
// query symbol only.
struct OpRun {
    char op;
    std::uint64_t count;
};

// Runs in traceback order: the run of the last alignment column comes first.
using OpRuns = std::vector<OpRun>;

inline OpRuns make_op_runs() {
    OpRuns runs;
    runs.reserve(64);
    return runs;
}

inline void push_op_run(OpRuns &runs, char op) {
    if (!runs.empty() && runs.back().op == op)
        ++runs.back().count;
    else
        runs.push_back({op, 1});
}

// The runs written from the last to the first, so the text reads in alignment order.
std::string op_runs_to_cigar(const OpRuns &runs);

// Each maximal run of one character becomes its decimal length and the character.
std::string operations_to_cigar(std::string_view operations);

struct ExpandedCigar {
    std::string operations;
    std::uint64_t matches = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t insertions = 0;
    std::uint64_t deletions = 0;
    std::uint64_t aligned_length = 0;
};

// Digits accumulate a count, a letter appends that many copies of itself; a letter without
// digits adds nothing and trailing digits are ignored.
ExpandedCigar expand_cigar(std::string_view cigar);

} // namespace tarnwick
