// Shared pieces of the all-pairs functions: input snapshots, row kernels, row scoring, work
// units and the length bound. The workers that run the rows are in row_workers.h.
#pragma once

#include <Python.h>

#include <cstdint>
#include <vector>

#include "many_target/packed_view.h"

namespace tarnwick {

// Longest query or target the all-pairs functions take, in bytes.
inline constexpr std::uint64_t cdist_simd_cap = 256;

// One input sequence frozen as a tuple with a byte view of every element. The tuple
// keeps the elements alive and unchanged while worker threads read the views.
struct SequenceSnapshot {
    PyObject *tuple = nullptr; // strong reference
    std::vector<PyObject *> items;
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;

    SequenceSnapshot() = default;
    SequenceSnapshot(const SequenceSnapshot &) = delete;
    SequenceSnapshot &operator=(const SequenceSnapshot &) = delete;
    ~SequenceSnapshot(); // needs the interpreter lock when a tuple is held

    std::uint64_t size() const { return lengths.size(); }
};

// Freezes `sequence`; true when every element is bytes or a str of one-byte storage. When the
// sequence cannot be turned into a tuple, an ordinary error (an Exception other than
// MemoryError) stays pending and the result is false; any other error propagates as it is.
// Needs the lock.
bool snapshot(PyObject *sequence, SequenceSnapshot &out);

// The many-target kernels and pair metrics the rows are scored with, as plain function
// pointers so that each backend can plug in its own instruction-set variants.
struct RowKernels {
    // Levenshtein distance of a query of 0..256 bytes against each target. With
    // `cutoffs`, a distance above cutoffs[k] reports cutoffs[k] + 1; an empty target
    // always reports query_length. Null `cutoffs` means exact distances.
    void (*levenshtein)(const std::uint8_t *query, std::uint64_t query_length,
                        const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                        std::uint64_t count, const std::uint64_t *cutoffs, std::int64_t *out);
    // Restricted Damerau-Levenshtein (optimal string alignment), query of 0..64 bytes,
    // cutoffs as for `levenshtein`.
    void (*damerau_levenshtein)(const std::uint8_t *query, std::uint64_t query_length,
                                const std::uint8_t *const *targets,
                                const std::uint64_t *target_lengths, std::uint64_t count,
                                const std::uint64_t *cutoffs, std::int64_t *out);
    // Indel distance (insertions and deletions only), query of 0..64 bytes.
    void (*indel)(const std::uint8_t *query, std::uint64_t query_length,
                  const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                  std::uint64_t count, std::int64_t *out);
    // Jaro similarity, query and targets of 0..256 bytes; `longest_target` is the largest
    // of the target lengths.
    void (*jaro)(const std::uint8_t *query, std::uint64_t query_length,
                 const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                 std::uint64_t count, std::uint64_t longest_target, double *out);
    // Pair distances for the cases the many-target kernels do not cover.
    std::int64_t (*damerau_levenshtein_pair)(const std::uint8_t *query, std::uint64_t m,
                                             const std::uint8_t *target, std::uint64_t n);
    std::int64_t (*indel_pair)(const std::uint8_t *query, std::uint64_t m,
                               const std::uint8_t *target, std::uint64_t n);
    std::int64_t (*true_damerau_levenshtein_pair)(const std::uint8_t *query, std::uint64_t m,
                                                  const std::uint8_t *target, std::uint64_t n);
    // The packed-target kernels (kernel_table.h), or null where there are none.
    PackedDistancesEntry packed_distances;
    PackedJaroEntry packed_jaro;
};

// Plain scalar kernels written from the recurrences.
const RowKernels &scalar_row_kernels();

// The kernels the module's all-pairs functions use; the scalar ones until a backend
// installs its own at module start-up.
const RowKernels &active_row_kernels();
void set_row_kernels(const RowKernels &kernels);

// Scorer ids and their result kind.
inline bool scorer_is_float_valued(std::int32_t scorer) {
    return scorer == 1 || scorer == 3 || scorer == 5 || scorer == 6 || scorer == 7 || scorer == 9 ||
           scorer == 11;
}
inline bool scorer_is_distance(std::int32_t scorer) {
    return scorer == 0 || scorer == 2 || scorer == 4 || scorer == 8 || scorer == 10;
}

struct JaroWinklerParams {
    double prefix_weight = 0.1;
    double prefix_threshold = 0.7;
    std::uint64_t prefix_cap = 4;
};

// Similarities of one query against `count` targets for a float-valued scorer.
// A cutoff above 0 lets ids 1, 3 and 5 give up on targets below it: those receive some
// value below the cutoff, every other target its exact similarity.
void normalized_row_scores(const RowKernels &kernels, std::int32_t scorer,
                           const std::uint8_t *query, std::uint64_t query_length,
                           const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                           std::uint64_t count, std::uint64_t max_length, double *out,
                           const JaroWinklerParams &jw, double cutoff);

// What one cdist row reads: the inputs, the scorer and the matrix it writes into.
struct CdistRowContext {
    const RowKernels *kernels;
    bool symmetric;
    const SequenceSnapshot *queries;
    const SequenceSnapshot *targets; // == queries when symmetric
    std::int32_t scorer;
    JaroWinklerParams jw;
    double *float_cells;     // row-major nq x nt, for float-valued scorers
    std::int64_t *int_cells; // row-major nq x nt, for distance scorers
};

// Row `row` of the matrix: columns 0.. or, when symmetric, the diagonal cell (0 or 1.0)
// and columns row+1..; the caller mirrors the upper triangle into the lower one.
void cdist_row(const CdistRowContext &context, std::uint64_t row);

// One threshold row: query `row` against the given targets with cutoff = threshold.
void threshold_row_compute(const RowKernels &kernels, std::int32_t scorer,
                           const SequenceSnapshot &queries, std::uint64_t row,
                           const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                           std::uint64_t count, std::uint64_t max_length, double *out,
                           const JaroWinklerParams &jw, double threshold);

// Progress weight of one row: the sum of max(1, lq) * max(1, lt), wrapping.
std::uint64_t row_work_units(std::uint64_t query_length, const std::uint64_t *target_lengths,
                             std::uint64_t count);

// Upper bound of a normalised score from the two lengths alone; NaN when undefined.
double length_score_bound(std::int32_t scorer, std::uint64_t lq, std::uint64_t lt,
                          double prefix_weight, std::uint64_t prefix_cap);

} // namespace tarnwick
