// The ManyTargetKernels table of one instruction set: plain entry functions over the kernel
// templates instantiated with that set's lane operations.
#pragma once

#include <cstdint>

#include "many_target/damerau_levenshtein_multi_target.h"
#include "many_target/indel_multi_target.h"
#include "many_target/jaro_multi_target.h"
#include "many_target/kernel_table.h"
#include "many_target/levenshtein_multi_target.h"
#include "many_target/packed_kernels.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// Wraps each metric's kernel template, instantiated with Ops, in a static member function with a
// fixed signature, so that a plain function pointer can be taken for the table below; each Ops
// instantiation yields its own table.
template <class Ops> struct ManyTargetEntries {
    static void levenshtein(const std::uint8_t *query, std::uint64_t query_length,
                            const std::uint8_t *const *target_data,
                            const std::uint64_t *target_lengths, std::uint64_t count,
                            const std::uint64_t *cutoffs, std::int64_t *out) {
        // cutoffs may be null, which the drivers pass when no cutoff was asked for; otherwise it
        // holds one bound per target.
        levenshtein_multi_target<Ops>(query, query_length, target_data, target_lengths, count,
                                      cutoffs, out);
    }
    static void damerau_levenshtein(const std::uint8_t *query, std::uint64_t query_length,
                                    const std::uint8_t *const *target_data,
                                    const std::uint64_t *target_lengths, std::uint64_t count,
                                    const std::uint64_t *cutoffs, std::int64_t *out) {
        // Keeps the cutoffs parameter so the entry has the same shape as the Levenshtein one; the
        // shown drivers always pass null here.
        damerau_levenshtein_multi_target<Ops>(query, query_length, target_data, target_lengths,
                                              count, cutoffs, out);
    }
    static void indel(const std::uint8_t *query, std::uint64_t query_length,
                      const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                      std::uint64_t count, std::int64_t *out) {
        indel_multi_target<Ops>(query, query_length, target_data, target_lengths, count, out);
    }
    static void jaro(const std::uint8_t *query, std::uint64_t query_length,
                     const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                     std::uint64_t count, std::uint64_t longest_target, double *out) {
        jaro_multi_target<Ops>(query, query_length, target_data, target_lengths, count,
                               longest_target, out);
    }
    static void jaro_winkler(const std::uint8_t *query, std::uint64_t query_length,
                             const std::uint8_t *const *target_data,
                             const std::uint64_t *target_lengths, std::uint64_t count,
                             std::uint64_t longest_target, double prefix_weight,
                             double prefix_threshold, std::uint64_t prefix_cap, double *out) {
        // Two passes over the same out array: the Jaro pass writes each target's similarity, then
        // jaro_winkler_boost runs on those values with the prefix settings, so the two calls must
        // stay in this order.
        jaro_multi_target<Ops>(query, query_length, target_data, target_lengths, count,
                               longest_target, out);
        jaro_winkler_boost(query, query_length, target_data, target_lengths, count, prefix_weight,
                           prefix_threshold, prefix_cap, out);
    }

    // The entries are positional and must follow the order of ManyTargetKernels; the packed
    // kernels go in directly as template instances because they need no wrapper. The namespace,
    // named through TARNWICK_ISA, keeps each instruction set's table separate.
    static constexpr ManyTargetKernels table{
        &levenshtein,  &damerau_levenshtein,   &indel,           &jaro,
        &jaro_winkler, &packed_distances<Ops>, &packed_jaro<Ops>};
};

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
