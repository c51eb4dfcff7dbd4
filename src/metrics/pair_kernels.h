// Vector kernels of the pair metrics for long inputs, one table per instruction set. The pair
// functions run before any processor guard, so a module installs its table only when the
// processor has the instruction set; without one the baseline cores serve every pair.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

struct PairKernels {
    // Levenshtein distance of a byte query of m > 64 symbols against n >= 1 target bytes over
    // the whole matrix (levenshtein_wavefront.h). `table` has 257 rows of `words` words (a
    // multiple of 8): row b the query's match bits of byte b, row 256 zero; `carries` holds
    // 8 * (n + 16) words and `state` 2 * words words of working memory.
    std::uint64_t (*levenshtein_wavefront)(const std::uint64_t *table, std::size_t words,
                                           std::size_t m, const std::uint8_t *target, std::size_t n,
                                           std::uint64_t *carries, std::uint64_t *state);
};

const PairKernels &avx2_pair_kernels();
const PairKernels &avx10_256_pair_kernels();

// The table the pair functions of this module use; null (the default) for none.
void set_pair_kernels(const PairKernels *kernels);
const PairKernels *installed_pair_kernels();

} // namespace tarnwick
