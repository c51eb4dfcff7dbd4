// Affine-gap score engines of one instruction set: the striped local and global kernels on
// channel-coded inputs and the prepared affine states. Plain function pointers, free of Python
// and of vector headers, so baseline entries reach them only after the processor guard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/channel_codes.h"
#include "profile/opaque_state.h"

namespace tarnwick {

// Every engine switches on the encoding's kernel width and raises RuntimeError for any other
// width. Batch engines write one score per target, in target order, into out[0 .. targets).
struct AffineScoreEngines {
    // Local score of one pair by the striped kernel, whatever the gap signs.
    std::int64_t (*sw_affine_farrar_score)(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap_open,
                                           std::int64_t gap_extend) = nullptr;
    // Global score of one pair by the striped global kernels, whatever the gap signs.
    std::int64_t (*nw_affine_farrar_score)(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap_open,
                                           std::int64_t gap_extend) = nullptr;
    // One query against many targets on one profile; null where the backend has no batch
    // states.
    void (*sw_affine_farrar_batch)(const FarrarBatch &batch, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap_open,
                                   std::int64_t gap_extend, std::int64_t *out) = nullptr;
    void (*nw_affine_farrar_batch)(const FarrarBatch &batch, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap_open,
                                   std::int64_t gap_extend, std::int64_t *out) = nullptr;

    // Prepared one-pair states (local, or global with the border column stored), owned through
    // `prepared_ops`; evaluation rewrites only their work rows.
    const OpaqueStateOps *prepared_ops = nullptr;
    void *(*make_prepared_affine_score)(const FarrarPair &pair, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap_open,
                                        std::int64_t gap_extend) = nullptr;
    void *(*make_prepared_nw_affine_score)(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap_open,
                                           std::int64_t gap_extend) = nullptr;
    std::int64_t (*score_prepared_affine)(void *state) = nullptr;
    std::int64_t (*score_prepared_nw_affine)(void *state) = nullptr;

    // Prepared batch states; all null where the backend has no batch states.
    const OpaqueStateOps *prepared_batch_ops = nullptr;
    void *(*make_prepared_affine_score_batch)(const FarrarBatch &batch, std::int64_t match,
                                              std::int64_t mismatch, std::int64_t gap_open,
                                              std::int64_t gap_extend) = nullptr;
    void *(*make_prepared_nw_affine_score_batch)(const FarrarBatch &batch, std::int64_t match,
                                                 std::int64_t mismatch, std::int64_t gap_open,
                                                 std::int64_t gap_extend) = nullptr;
    std::size_t (*prepared_batch_targets)(const void *state) = nullptr;
    void (*score_prepared_affine_batch)(void *state, std::int64_t *out) = nullptr;
    void (*score_prepared_nw_affine_batch)(void *state, std::int64_t *out) = nullptr;
};

// The engines built for AVX2 and for AVX-512VL/BW on 256-bit vectors (no batch states there).
// Calling one on a processor without the instruction set is undefined; the guard decides.
const AffineScoreEngines &avx2_affine_score_engines();
const AffineScoreEngines &avx10_256_affine_score_engines();
// The SWAR one-pair engines (baseline code); every other member is null.
const AffineScoreEngines &swar_affine_score_engines();

} // namespace tarnwick
