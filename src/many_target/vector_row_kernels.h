// Row kernels of the vector backends: the many-target kernels of one instruction set behind the
// RowKernels contract, with per-pair byte cores for what the kernels do not take.
#pragma once

#include <cstdint>

#include "many_target/cdist_runtime.h"
#include "many_target/kernel_table.h"

namespace tarnwick {

// Row entries over a kernel table. The kernels take bounded queries (256 bytes for Levenshtein
// and Jaro, 64 for restricted Damerau-Levenshtein and Indel) and Jaro also bounded targets; a
// longer input goes pair by pair through the byte cores, so every entry takes any length.
void vector_levenshtein_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                            std::uint64_t query_length, const std::uint8_t *const *targets,
                            const std::uint64_t *target_lengths, std::uint64_t count,
                            const std::uint64_t *cutoffs, std::int64_t *out);
void vector_damerau_levenshtein_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                                    std::uint64_t query_length, const std::uint8_t *const *targets,
                                    const std::uint64_t *target_lengths, std::uint64_t count,
                                    const std::uint64_t *cutoffs, std::int64_t *out);
void vector_indel_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                      std::uint64_t query_length, const std::uint8_t *const *targets,
                      const std::uint64_t *target_lengths, std::uint64_t count, std::int64_t *out);
void vector_jaro_row(const ManyTargetKernels &kernels, const std::uint8_t *query,
                     std::uint64_t query_length, const std::uint8_t *const *targets,
                     const std::uint64_t *target_lengths, std::uint64_t count,
                     std::uint64_t longest_target, double *out);

// The byte pair cores of the metrics, as RowKernels pair entries.
std::int64_t byte_damerau_levenshtein_pair(const std::uint8_t *query, std::uint64_t m,
                                           const std::uint8_t *target, std::uint64_t n);
std::int64_t byte_indel_pair(const std::uint8_t *query, std::uint64_t m, const std::uint8_t *target,
                             std::uint64_t n);
std::int64_t byte_true_damerau_levenshtein_pair(const std::uint8_t *query, std::uint64_t m,
                                                const std::uint8_t *target, std::uint64_t n);

// One RowKernels table per kernel table; `Kernels` names the instruction set's table.
template <const ManyTargetKernels &(*Kernels)()> struct VectorRowKernels {
    static void levenshtein(const std::uint8_t *query, std::uint64_t query_length,
                            const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                            std::uint64_t count, const std::uint64_t *cutoffs, std::int64_t *out) {
        vector_levenshtein_row(Kernels(), query, query_length, targets, target_lengths, count,
                               cutoffs, out);
    }
    static void damerau_levenshtein(const std::uint8_t *query, std::uint64_t query_length,
                                    const std::uint8_t *const *targets,
                                    const std::uint64_t *target_lengths, std::uint64_t count,
                                    const std::uint64_t *cutoffs, std::int64_t *out) {
        vector_damerau_levenshtein_row(Kernels(), query, query_length, targets, target_lengths,
                                       count, cutoffs, out);
    }
    static void indel(const std::uint8_t *query, std::uint64_t query_length,
                      const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                      std::uint64_t count, std::int64_t *out) {
        vector_indel_row(Kernels(), query, query_length, targets, target_lengths, count, out);
    }
    static void jaro(const std::uint8_t *query, std::uint64_t query_length,
                     const std::uint8_t *const *targets, const std::uint64_t *target_lengths,
                     std::uint64_t count, std::uint64_t longest_target, double *out) {
        vector_jaro_row(Kernels(), query, query_length, targets, target_lengths, count,
                        longest_target, out);
    }

    static void packed_distances(const PackedClassView &cls, PackedMetric metric,
                                 std::uint64_t group_begin, std::uint64_t group_end,
                                 const PackedQueries<std::int64_t> &queries) {
        Kernels().packed_distances(cls, metric, group_begin, group_end, queries);
    }
    static void packed_jaro(const PackedClassView &cls, std::uint64_t group_begin,
                            std::uint64_t group_end, const PackedQueries<double> &queries,
                            const JaroQuotients &quotients) {
        Kernels().packed_jaro(cls, group_begin, group_end, queries, quotients);
    }

    static constexpr RowKernels table{&levenshtein,
                                      &damerau_levenshtein,
                                      &indel,
                                      &jaro,
                                      &byte_damerau_levenshtein_pair,
                                      &byte_indel_pair,
                                      &byte_true_damerau_levenshtein_pair,
                                      &packed_distances,
                                      &packed_jaro};
};

// The tables of the two vector backends (src/backend_*/row_kernels.cpp). Their entries run
// vector instructions: call them only where the backend's processor guard has passed.
const RowKernels &avx2_row_kernels();
const RowKernels &avx10_256_row_kernels();

} // namespace tarnwick
