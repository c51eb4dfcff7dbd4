// CIGAR text from run lists and operation strings, and back.
#include "frame/edit_ops.h"

#include <charconv>

namespace tarnwick {

namespace {

// Writes the count's decimal digits and then the op letter; 24 bytes always hold the 20 digits of
// the largest 64-bit count, so to_chars cannot run out of room.
void append_run(std::string &text, std::uint64_t count, char op) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, count).ptr;
    text.append(digits, end);
    text.push_back(op);
}

} // namespace

std::string op_runs_to_cigar(const OpRuns &runs) {
    std::string text;
    text.reserve(runs.size() * 4);
    // Runs are stored with the last column first, so walking them backwards gives alignment order:
    // runs {D,2},{=,3} give "3=2D".
    for (auto run = runs.rbegin(); run != runs.rend(); ++run)
        append_run(text, run->count, run->op);
    return text;
}

std::string operations_to_cigar(std::string_view operations) {
    std::string text;
    text.reserve(operations.size());
    std::size_t i = 0;
    while (i < operations.size()) {
        std::size_t j = i + 1;
        // j stops at the first character that differs from operations[i]. For example, "==XI"
        // yields runs of 2, 1 and 1, giving "2=1X1I".
        while (j < operations.size() && operations[j] == operations[i])
            ++j;
        append_run(text, j - i, operations[i]);
        i = j;
    }
    return text;
}

ExpandedCigar expand_cigar(std::string_view cigar) {
    ExpandedCigar out;
    std::uint64_t count = 0;
    for (const char c : cigar) {
        if (c >= '0' && c <= '9') {
            count = count * 10 + static_cast<std::uint64_t>(c - '0');
            continue;
        }
        // Every letter, including ones such as 'M' or 'S' that have no counter of their own,
        // appends its copies and adds to aligned_length; a count of zero changes nothing.
        out.operations.append(count, c);
        out.aligned_length += count;
        switch (c) {
        case '=':
            out.matches += count;
            break;
        case 'X':
            out.mismatches += count;
            break;
        case 'I':
            out.insertions += count;
            break;
        case 'D':
            out.deletions += count;
            break;
        default:
            break;
        }
        count = 0;
    }
    return out;
}

} // namespace tarnwick
