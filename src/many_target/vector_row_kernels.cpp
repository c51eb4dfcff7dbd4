// Row entries of the vector backends: bounded inputs go to the many-target kernels, longer ones
// pair by pair to the byte cores of the metrics, under the same cutoff rule.
#include "many_target/vector_row_kernels.h"

#include "metrics/damerau_levenshtein.h"
#include "metrics/indel.h"
#include "metrics/jaro.h"
#include "metrics/levenshtein.h"
#include "metrics/true_damerau_levenshtein.h"

namespace tarnwick {

namespace {

// The kernels' cutoff rule on an exact distance: above cutoffs[k] reports cutoffs[k] + 1, an
// empty target reports the query length.
std::int64_t apply_cutoff(std::uint64_t distance, std::uint64_t query_length,
                          std::uint64_t target_length, const std::uint64_t *cutoffs,
                          std::uint64_t k) {
    // The empty-target case is checked before the bound. For example, query length 10, an empty
    // target and cutoff 3 report 10, not 4. With null cutoffs the distance passes through
    // unchanged.
    if (cutoffs && target_length == 0)
        return static_cast<std::int64_t>(query_length);
    if (cutoffs && distance > cutoffs[k])
        return static_cast<std::int64_t>(cutoffs[k] + 1);
    return static_cast<std::int64_t>(distance);
}

} // namespace

void vector_levenshtein_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                            std::uint64_t query_length, const std::uint8_t *const *targets,
                            const std::uint64_t *target_lengths, std::uint64_t count,
                            const std::uint64_t *cutoffs, std::int64_t *out) {
    // The kernel applies the cutoffs itself. The fallback below computes an exact distance per
    // pair and then applies the same rule, so both paths give equal results.
    if (query_length <= levenshtein_multi_target_max_query)
        return kernels.levenshtein_multi_target(query, query_length, targets, target_lengths, count,
                                                cutoffs, out);
    // Only queries over the kernel bound reach this loop, and each target is handled
    // independently.
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t d =
            levenshtein_distance(query, query_length, targets[k], target_lengths[k], -1);
        out[k] = apply_cutoff(d, query_length, target_lengths[k], cutoffs, k);
    }
}

void vector_damerau_levenshtein_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                                    std::uint64_t query_length, const std::uint8_t *const *targets,
                                    const std::uint64_t *target_lengths, std::uint64_t count,
                                    const std::uint64_t *cutoffs, std::int64_t *out) {
    // The bound here is smaller than Levenshtein's. A longer query takes the generic same-width
    // core per pair, which picks its own single-word or multi-word form.
    if (query_length <= damerau_levenshtein_multi_target_max_query)
        return kernels.damerau_levenshtein_multi_target(query, query_length, targets,
                                                        target_lengths, count, cutoffs, out);
    for (std::uint64_t k = 0; k < count; ++k) {
        const std::uint64_t d =
            damerau_levenshtein_same_width(query, query_length, targets[k], target_lengths[k]);
        out[k] = apply_cutoff(d, query_length, target_lengths[k], cutoffs, k);
    }
}

void vector_indel_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                      std::uint64_t query_length, const std::uint8_t *const *targets,
                      const std::uint64_t *target_lengths, std::uint64_t count, std::int64_t *out) {
    // Indel takes no cutoffs, so the pair results are stored as they are.
    if (query_length <= indel_multi_target_max_query)
        return kernels.indel_multi_target(query, query_length, targets, target_lengths, count, out);
    for (std::uint64_t k = 0; k < count; ++k)
        out[k] = byte_indel_pair(query, query_length, targets[k], target_lengths[k]);
}

void vector_jaro_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                     std::uint64_t query_length, const std::uint8_t *const *targets,
                     const std::uint64_t *target_lengths, std::uint64_t count, std::uint64_t,
                     double *out) {
    // The kernel sizes its target words from the longest target, so that bound is taken from
    // the lengths themselves rather than trusted.
    std::uint64_t longest = 0;
    // With count 0, longest stays 0, so a bounded query still goes to the kernel with nothing to
    // do.
    for (std::uint64_t k = 0; k < count; ++k)
        longest = target_lengths[k] > longest ? target_lengths[k] : longest;
    // Both the query and the longest target must fit, because one long target sends the whole row
    // to the per-pair path.
    if (query_length <= jaro_multi_target_max_length && longest <= jaro_multi_target_max_length)
        return kernels.jaro_multi_target(query, query_length, targets, target_lengths, count,
                                         longest, out);
    // Each score comes from the byte Jaro core alone, so no quotient tables are involved.
    for (std::uint64_t k = 0; k < count; ++k)
        out[k] = jaro_bytes(query, query_length, targets[k], target_lengths[k]);
}

std::int64_t byte_damerau_levenshtein_pair(const std::uint8_t *query, std::uint64_t m,
                                           const std::uint8_t *target, std::uint64_t n) {
    // These wrappers only widen the unsigned distance to the signed type the pair slots of
    // RowKernels expect.
    return static_cast<std::int64_t>(damerau_levenshtein_same_width(query, m, target, n));
}

std::int64_t byte_indel_pair(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                             std::uint64_t n) {
    // Unlike the row entry, this pair form always uses the byte core, whatever the lengths.
    return static_cast<std::int64_t>(indel_distance(query, m, target, n));
}

std::int64_t byte_true_damerau_levenshtein_pair(const std::uint8_t *query, std::uint64_t m,
                                                const std::uint8_t *target, std::uint64_t n) {
    return static_cast<std::int64_t>(true_damerau_levenshtein_distance(query, m, target, n));
}

} // namespace tarnwick
