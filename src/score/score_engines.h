// Linear-gap score engines of one instruction set, as plain function pointers that baseline
// routes call after the processor guard. Each engine switches on the kernel width of its
// encoding itself and raises that width's RuntimeError; none touches a Python object.
#pragma once

#include <cstdint>

#include "frame/channel_codes.h"
#include "profile/prepared_linear.h"

namespace tarnwick {

struct ScoreEngines {
    // Local score of one pair on the striped kernel of the pair's width, the closed form first.
    std::int64_t (*sw_linear_farrar_score)(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap) = nullptr;
    // Global score of one pair on the striped global kernel.
    std::int64_t (*nw_linear_farrar_score)(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap) = nullptr;
    // One score per target into out[0 .. targets), over one profile; null in a backend that
    // scores many targets one by one.
    void (*sw_linear_farrar_batch)(const FarrarBatch &batch, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap,
                                   std::int64_t *out) = nullptr;
    void (*nw_linear_farrar_batch)(const FarrarBatch &batch, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap,
                                   std::int64_t *out) = nullptr;
    // Scores of two token arrays of `width` bits per token (the pair's kernel width) by the
    // anti-diagonal wavefront (by rows in _swar); the scores are narrowed to the width.
    std::int64_t (*sw_antidiagonal_score)(unsigned width, const void *query, std::uint64_t m,
                                          const void *target, std::uint64_t n, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap) = nullptr;
    std::int64_t (*nw_antidiagonal_score)(unsigned width, const void *query, std::uint64_t m,
                                          const void *target, std::uint64_t n, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap) = nullptr;
    // Prepared linear objects: a one-target local state, and a batch state for local and
    // global evaluation (null where the backend has no batch objects).
    PreparedParts<PreparedScoreOps> (*make_prepared_score)(
        const FarrarPair &pair, std::int64_t match, std::int64_t mismatch, std::int64_t gap,
        std::int32_t layout, std::uint64_t window, std::int32_t kernel_variant,
        bool prefer_position_rows) = nullptr;
    PreparedParts<PreparedBatchOps> (*make_prepared_score_batch)(
        const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch, std::int64_t gap,
        std::int32_t layout, std::uint64_t window, std::int32_t kernel_variant) = nullptr;
};

// The engines built for AVX2 and for AVX-512VL/BW on 256-bit vectors. Calling one on a
// processor without its instruction set is undefined; the backend guard decides.
const ScoreEngines &avx2_score_engines();
const ScoreEngines &avx10_256_score_engines();
// The SWAR engines (baseline code): no global channel engine, since _swar scores every linear
// global pair on the generic tokens, and no batch or prepared engines.
const ScoreEngines &swar_score_engines();

} // namespace tarnwick
