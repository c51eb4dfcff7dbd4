// Entry points of the four-targets-per-vector metric kernels of one instruction set.
#pragma once

#include <cstdint>

#include "many_target/packed_view.h"

namespace tarnwick {

// Every entry scores one byte query against `count` byte targets and writes one value per
// target, in target order, into `out[0 .. count)`; count 0 writes nothing. Targets are given as
// parallel arrays of data pointers and lengths. The entries touch no Python object, allocate
// nothing, keep no state and may run on any thread without the interpreter lock.
struct ManyTargetKernels {
    // Levenshtein distance; query_length 0 to 256, targets of any length. With `cutoffs`
    // (one bound per target, or null for none) a distance above cutoffs[k] is reported as
    // cutoffs[k] + 1; an empty target always reports query_length.
    void (*levenshtein_multi_target)(const std::uint8_t *query, std::uint64_t query_length,
                                     const std::uint8_t *const *target_data,
                                     const std::uint64_t *target_lengths, std::uint64_t count,
                                     const std::uint64_t *cutoffs, std::int64_t *out);
    // Restricted Damerau-Levenshtein (optimal string alignment) distance; query_length 0 to 64,
    // targets of any length; cutoffs as for Levenshtein.
    void (*damerau_levenshtein_multi_target)(const std::uint8_t *query, std::uint64_t query_length,
                                             const std::uint8_t *const *target_data,
                                             const std::uint64_t *target_lengths,
                                             std::uint64_t count, const std::uint64_t *cutoffs,
                                             std::int64_t *out);
    // Indel distance (query_length + target_length - 2 * LCS); query_length 0 to 64, targets of
    // any length.
    void (*indel_multi_target)(const std::uint8_t *query, std::uint64_t query_length,
                               const std::uint8_t *const *target_data,
                               const std::uint64_t *target_lengths, std::uint64_t count,
                               std::int64_t *out);
    // Jaro similarity; query_length and every target length 0 to 256, `longest_target` the
    // largest target length (it picks the kernel for the whole call).
    void (*jaro_multi_target)(const std::uint8_t *query, std::uint64_t query_length,
                              const std::uint8_t *const *target_data,
                              const std::uint64_t *target_lengths, std::uint64_t count,
                              std::uint64_t longest_target, double *out);
    // Jaro-Winkler similarity: the Jaro value j, raised to (l * prefix_weight) * (1 - j) + j
    // unless prefix_threshold > j, l being the common prefix counted up to prefix_cap bytes.
    // Not clamped. Same length limits as jaro_multi_target.
    void (*jaro_winkler_multi_target)(const std::uint8_t *query, std::uint64_t query_length,
                                      const std::uint8_t *const *target_data,
                                      const std::uint64_t *target_lengths, std::uint64_t count,
                                      std::uint64_t longest_target, double prefix_weight,
                                      double prefix_threshold, std::uint64_t prefix_cap,
                                      double *out);
    // Packed targets (packed_view.h).
    PackedDistancesEntry packed_distances;
    PackedJaroEntry packed_jaro;
};

// Longest query each kernel takes; longer queries belong to the per-pair path.
inline constexpr std::uint64_t levenshtein_multi_target_max_query = 256;
inline constexpr std::uint64_t damerau_levenshtein_multi_target_max_query = 64;
inline constexpr std::uint64_t indel_multi_target_max_query = 64;
inline constexpr std::uint64_t jaro_multi_target_max_length = 256;
inline constexpr std::uint64_t packed_target_max_length = 64;
inline constexpr std::uint64_t packed_jaro_max_query = 256;

// The kernels built for AVX2 and for AVX-512VL/BW/DQ on 256-bit vectors. Calling an entry on a
// processor without the instruction set is undefined; the backend guard decides.
const ManyTargetKernels &avx2_many_target_kernels();
const ManyTargetKernels &avx10_256_many_target_kernels();

} // namespace tarnwick
