// Levenshtein pair functions and the per-target loop of its many-target forms.
#include "metrics/levenshtein.h"
#include "frame/arguments.h"
#include "metrics/metric_entries.h"
#include "metrics/metric_frame.h"
#include "metrics/normalize.h"
#include "metrics/pair_kernels.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Stays null until set_pair_kernels installs a table; while it is null, levenshtein_vector_full
// declines and the banded passes run.
const PairKernels *pair_kernel_table = nullptr;

// Below this many cells the band and the scalar blocks cost less than preparing the vector
// kernel's tables.
constexpr std::uint64_t vector_full_cells = std::uint64_t{1} << 15;

// The cutoff is passed through to levenshtein_distance, so a distance above it comes back as
// cutoff + 1.
struct Levenshtein {
    using Result = std::uint64_t;
    template <class T>
    static Result core(const T *q, std::size_t m, const T *t, std::size_t n, std::int64_t cutoff) {
        return levenshtein_distance(q, m, t, n, cutoff);
    }
    [[noreturn]] static void raise_mismatched_token_widths() {
        raise_runtime_error("levenshtein: mismatched token widths from preprocess");
    }
};

} // namespace

// Only the pointer is stored, so the table has to outlive every later call that reads it.
void set_pair_kernels(const PairKernels *kernels) { pair_kernel_table = kernels; }
const PairKernels *installed_pair_kernels() { return pair_kernel_table; }

bool levenshtein_vector_full(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                             std::size_t n, std::uint64_t &distance) {
    const PairKernels *kernels = pair_kernel_table;
    // Declines when there are no kernels, when the query fits one word, when the target is empty,
    // or when there are fewer than 2^15 cells; for example m = 100 and n = 300 give 30000 cells,
    // so it returns false.
    if (!kernels || m <= 64 || n == 0 || static_cast<std::uint64_t>(m) * n < vector_full_cells)
        return false;
    // Rounds m up to whole 512-bit groups of 8 words: m = 100 gives 8 words and m = 600 gives 16.
    const std::size_t words = (m + 511) / 512 * 8;
    // Holds 257 table rows of `words` words each, then 8·(n + 16) words, then 2·words; all start
    // at zero, and the two tail regions are passed to the kernel after the table.
    std::vector<std::uint64_t> memory(257 * words + 8 * (n + 16) + 2 * words, 0);
    std::uint64_t *table = memory.data();
    for (std::size_t i = 0; i < m; ++i)
        table[query[i] * words + i / 64] |= std::uint64_t{1} << (i % 64);
    distance = kernels->levenshtein_wavefront(table, words, m, target, n, table + 257 * words,
                                              table + 257 * words + 8 * (n + 16));
    return true;
}

std::int64_t resolve_score_cutoff(nb::handle score_cutoff) {
    // None means no cutoff, which is written as -1.
    if (score_cutoff.is_none())
        return -1;
    const std::int64_t cutoff = cast_int64(score_cutoff);
    // A negative cutoff also means none, which matches the cutoff >= 0 test in exceeds_cutoff.
    return cutoff < 0 ? -1 : cutoff;
}

std::uint64_t levenshtein_pair_distance(PyObject *query, PyObject *target, std::int64_t cutoff) {
    return evaluate_pair<Levenshtein>(query, target, cutoff).value;
}

double levenshtein_pair_normalized(PyObject *query, PyObject *target, std::int64_t cutoff) {
    return pair_normalized<Levenshtein>(query, target, normalize_by_max_length, cutoff);
}

std::int64_t levenshtein_score(nb::handle query, nb::handle target, nb::handle score_cutoff) {
    const std::int64_t cutoff = resolve_score_cutoff(score_cutoff);
    // The result is at most max(m, n), or cutoff + 1 when the cutoff caps it, so the cast to
    // signed keeps its value.
    return static_cast<std::int64_t>(levenshtein_pair_distance(query.ptr(), target.ptr(), cutoff));
}

double levenshtein_normalized_score(nb::handle query, nb::handle target, nb::handle score_cutoff) {
    const std::int64_t cutoff = resolve_score_cutoff(score_cutoff);
    return levenshtein_pair_normalized(query.ptr(), target.ptr(), cutoff);
}

std::uint64_t levenshtein_byte_distance(const std::uint8_t *query, std::size_t m,
                                        const std::uint8_t *target, std::size_t n,
                                        std::int64_t cutoff) {
    // Byte entry with no Python objects: both buffers are read in place under the same cutoff
    // rule.
    return levenshtein_distance(query, m, target, n, cutoff);
}

std::vector<std::int64_t>
levenshtein_scores_per_target(PyObject *query, const SequenceView &targets, std::int64_t cutoff) {
    return per_target_distances<Levenshtein>(query, targets, cutoff);
}

std::vector<double> levenshtein_normalized_scores_per_target(PyObject *query,
                                                             const SequenceView &targets,
                                                             std::int64_t cutoff) {
    return per_target_normalized<Levenshtein>(query, targets, normalize_by_max_length, cutoff);
}

} // namespace tarnwick
