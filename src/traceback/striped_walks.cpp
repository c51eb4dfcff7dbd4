// The walks that finish the vector traceback engines, on the bits and bytes those engines
// recorded, and the checked sizes of their buffers. Baseline code: the strings are built here.
#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "frame/edit_ops.h"
#include "traceback/affine_fill.h"
#include "traceback/direction.h"
#include "traceback/traceback_engines.h"

namespace tarnwick {

// Multiplies with an overflow check and returns the product only if it also fits in `std::size_t`,
// which can be narrower than 64 bits; otherwise throws `std::bad_alloc` before any buffer exists.
// For example, a = 2^33 and b = 2^32 wrap 64 bits and are refused.
std::uint64_t checked_buffer_size(std::uint64_t a, std::uint64_t b) {
    std::uint64_t size;
    if (__builtin_mul_overflow(a, b, &size) || size > std::numeric_limits<std::size_t>::max())
        throw std::bad_alloc();
    return size;
}

void set_empty_side_path(std::uint64_t m, std::uint64_t n, std::int64_t gap_open,
                         std::int64_t gap_extend, bool local, AlignmentPath &out) {
    out = empty_side_alignment_path(m, n, gap_open, gap_extend, local);
}

void walk_trace_masks(const std::uint8_t *query, const std::uint8_t *target,
                      const std::uint64_t *keep, const std::uint64_t *gap, std::uint64_t segments,
                      unsigned lanes, std::int64_t score, std::uint64_t query_end,
                      std::uint64_t target_end, ScoredCigar &out) {
    // The ends and score are set now and the starts are overwritten below, so an empty query or
    // target side leaves a zero-length span with empty CIGAR text.
    out = ScoredCigar{{score, 0, query_end, 0, target_end}, {}};
    OpRuns runs = make_op_runs();
    std::uint64_t start_i = query_end, start_j = target_end;
    if (query_end && target_end) {
        // `i` and `j` are 0-based query and target positions of the current cell. For example,
        // with segments = 3 and i = 7, lane k = 2 and the word is 1 + 3 * j.
        std::uint64_t i = query_end - 1, j = target_end - 1;
        for (;;) {
            const std::uint64_t k = i / segments;
            // A query position past the last lane has no recorded bits, so the alignment starts
            // just after the current cell.
            if (k >= lanes) {
                start_i = i + 1, start_j = j + 1;
                break;
            }
            const std::uint64_t word = i % segments + segments * j;
            const bool kept = (keep[word] >> k) & 1, gapped = (gap[word] >> k) & 1;
            // Both bits set means an insertion, which consumes the target only. At target 0 the
            // query position `i` was not consumed, so the start is i + 1.
            if (kept && gapped) {
                push_op_run(runs, 'I');
                if (j == 0) {
                    start_i = i + 1, start_j = 0;
                    break;
                }
                --j;
            } else if (gapped) {
                push_op_run(runs, 'D');
                if (i == 0) {
                    start_i = 0, start_j = j + 1;
                    break;
                }
                --i;
            } else if (kept) {
                push_op_run(runs, query[i] == target[j] ? '=' : 'X');
                if (i == 0 || j == 0) {
                    start_i = i, start_j = j;
                    break;
                }
                --i, --j;
            } else {
                start_i = i + 1, start_j = j + 1;
                break;
            }
        }
    }
    out.query_start = start_i;
    out.target_start = start_j;
    out.cigar = op_runs_to_cigar(runs);
}

void walk_striped_directions(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                             std::uint64_t n, const std::uint8_t *directions, std::int64_t score,
                             std::uint64_t query_end, std::uint64_t target_end, bool local,
                             std::uint64_t segments, unsigned lanes, AlignmentPath &out) {
    // Both ends at zero give the empty path, with the score passed through.
    if (query_end == 0 && target_end == 0) {
        out = alignment_path_from_operations(score, 0, 0, 0, 0, {});
        return;
    }
    const std::uint64_t row = segments * lanes;
    // `i` counts query symbols, so `p` is the 0-based position. With segments = 3, lanes = 16 and
    // i = 8, p = 7 gives byte j * 48 + 1 * 16 + 2.
    auto cell = [&](std::uint64_t i, std::uint64_t j) {
        const std::uint64_t p = i - 1;
        return directions[j * row + (p % segments) * lanes + p / segments];
    };
    std::string operations;
    // Each step consumes at least one symbol, so at most m + n operations are emitted.
    operations.reserve(m + n);
    auto emit = [&](char op) { operations.push_back(op); };
    // The walk of the full matrix on the striped bytes, up to a stop byte or the border.
    std::uint64_t i = query_end, j = target_end;
    affine_fill::WalkState state = affine_fill::WalkState::match;
    // `walk_step` reads the byte of cell (i, j), updates `i`, `j` and the gap state, and emits
    // operations. A false return stops the walk before the border.
    while (i > 0 && j > 0)
        if (!affine_fill::walk_step(query, target, cell(i, j), i, j, state, emit))
            break;
    std::uint64_t query_start = i, target_start = j;
    // A global path must reach the origin, so any remaining target and query symbols become border
    // gaps. They are appended before the reversal so that they end up at the front.
    if (!local) {
        operations.append(j, 'I');
        operations.append(i, 'D');
        query_start = target_start = 0;
    }
    // Operations were emitted from the end cell backwards.
    std::reverse(operations.begin(), operations.end());
    out = alignment_path_from_operations(score, query_start, query_end, target_start, target_end,
                                         std::move(operations));
}

} // namespace tarnwick
