// Vector traceback engines of one instruction set, as plain function pointers that baseline
// routes call after the processor guard: the score-first masked local linear traceback and
// the striped affine tracebacks. Free of Python and of vector headers.
#pragma once

#include <cstdint>
#include <string>

#include "frame/alignment_path.h"
#include "frame/channel_codes.h"

namespace tarnwick {

// A local alignment as score, half-open ranges and CIGAR text; the empty alignment is all
// zero with no text.
struct ScoredCigar : AlignmentSpan {
    std::string cigar;
};

// Each engine runs the instance of the pair's kernel width and returns false, touching
// nothing, for any other width; the caller raises its own width error.
struct TracebackEngines {
    // Local linear alignment with a gap of 0 or less: the striped score first, then a second
    // striped pass that keeps two bits per cell and walks them back from a cell of that score.
    bool (*sw_score_first_masked_cigar)(const FarrarPair &pair, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap, ScoredCigar &out);
    // Affine alignments on the striped local state, one direction byte per striped cell. The
    // local one lets a gap from the border start at no cost, as the striped local kernels do.
    bool (*sw_affine_striped_traceback)(const FarrarPair &pair, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap_open,
                                        std::int64_t gap_extend, AlignmentPath &out);
    bool (*nw_affine_striped_traceback)(const FarrarPair &pair, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap_open,
                                        std::int64_t gap_extend, AlignmentPath &out);
};

// The engines built for AVX2. Calling one on a processor without AVX2 is undefined; the
// backend guard decides.
const TracebackEngines &avx2_traceback_engines();

// The baseline walks the engines finish with. `keep` and `gap` hold the masked engine's two
// bits per cell: word j * segments + i, bit k for query position i + k * segments at target
// position j.
void walk_trace_masks(const std::uint8_t *query, const std::uint8_t *target,
                      const std::uint64_t *keep, const std::uint64_t *gap, std::uint64_t segments,
                      unsigned lanes, std::int64_t score, std::uint64_t query_end,
                      std::uint64_t target_end, ScoredCigar &out);

// `directions` holds (n + 1) rows of segments * lanes bytes; query position p of column j at
// j * segments * lanes + (p mod segments) * lanes + p div segments.
void walk_striped_directions(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                             std::uint64_t n, const std::uint8_t *directions, std::int64_t score,
                             std::uint64_t query_end, std::uint64_t target_end, bool local,
                             std::uint64_t segments, unsigned lanes, AlignmentPath &out);

// The empty-side path, written into `out` (the engines build no string themselves).
void set_empty_side_path(std::uint64_t m, std::uint64_t n, std::int64_t gap_open,
                         std::int64_t gap_extend, bool local, AlignmentPath &out);

// Checked sizes of the engines' buffers: a product that cannot be represented is refused as
// a failed allocation before anything is allocated.
std::uint64_t checked_buffer_size(std::uint64_t a, std::uint64_t b);

} // namespace tarnwick
