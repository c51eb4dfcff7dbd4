// Score engines of the SWAR backend on encoded inputs: each switches on the kernel width,
// runs the SWAR striped kernel of 8-, 16- or 32-bit lanes or the scalar kernel of 64-bit
// cells, and raises RuntimeError for any other width. Free of nanobind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/channel_codes.h"

namespace tarnwick::backend_swar {

// Local linear score of a channel pair, E and F starting at 0 at every width (with a positive
// gap no gap is scored from outside the matrix). No closed form is tried: callers try it first.
// Another width: RuntimeError "unsupported Farrar score width".
std::int64_t swar_sw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap);

// Local affine score of a channel pair, E and F starting at 0 at every width.
// Another width: RuntimeError "unsupported SWAR affine Farrar score width".
std::int64_t swar_sw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend);

// Global affine score of a channel pair, for every sign of the gap scores.
// Another width: RuntimeError "unsupported SWAR global affine Farrar score width".
std::int64_t swar_nw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend);

// Linear scores of generic tokens of `width` bits (8, 16, 32, 64: the data of the TokenVector
// alternative of that width), border model, scores narrowed to the cell of that width. No
// closed form is tried. Another width: RuntimeError "unsupported kernel width".
std::int64_t swar_sw_linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                        const void *target, std::size_t target_length,
                                        std::int64_t match, std::int64_t mismatch,
                                        std::int64_t gap);
std::int64_t swar_nw_linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                        const void *target, std::size_t target_length,
                                        std::int64_t match, std::int64_t mismatch,
                                        std::int64_t gap);

} // namespace tarnwick::backend_swar
