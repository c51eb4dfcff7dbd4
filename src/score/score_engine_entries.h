// The entries of one instruction set's ScoreEngines table, each defined in the backend file
// of its kernel family. Requires TARNWICK_ISA.
#pragma once

#include <cstdint>

#include "frame/channel_codes.h"
#include "profile/prepared_linear.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including score_engine_entries.h"
#endif

namespace tarnwick::TARNWICK_ISA {

std::int64_t sw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap);
std::int64_t nw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                    std::int64_t mismatch, std::int64_t gap);
void sw_linear_farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                            std::int64_t gap, std::int64_t *out);
void nw_linear_farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                            std::int64_t gap, std::int64_t *out);
std::int64_t sw_antidiagonal_score(unsigned width, const void *query, std::uint64_t m,
                                   const void *target, std::uint64_t n, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap);
std::int64_t nw_antidiagonal_score(unsigned width, const void *query, std::uint64_t m,
                                   const void *target, std::uint64_t n, std::int64_t match,
                                   std::int64_t mismatch, std::int64_t gap);
PreparedParts<PreparedScoreOps> make_prepared_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap,
                                                    std::int32_t layout, std::uint64_t window,
                                                    std::int32_t kernel_variant,
                                                    bool prefer_position_rows);
PreparedParts<PreparedBatchOps> make_prepared_score_batch(const FarrarBatch &batch,
                                                          std::int64_t match,
                                                          std::int64_t mismatch,
                                                          std::int64_t gap, std::int32_t layout,
                                                          std::uint64_t window,
                                                          std::int32_t kernel_variant);

} // namespace tarnwick::TARNWICK_ISA
