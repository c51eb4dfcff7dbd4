// The prepared score objects of the SWAR backend: one encoded pair with its scores, built once
// and scored any number of times. One alternative per kernel width: the SWAR states of 8-, 16-
// and 32-bit lanes, and for 64-bit cells a scalar state that keeps the encoded pair. Copies are
// deep (every buffer is duplicated), moves take the buffers over. Free of Python.
#pragma once

#include <cstdint>
#include <variant>

#include "backend_swar/swar_states.h"
#include "frame/channel_codes.h"

namespace tarnwick::backend_swar::detail {

// 64-bit cells: the pair and the scores as given, scored by the row kernels at evaluation.
struct ScalarLinearState {
    FarrarPair pair;
    std::int64_t match = 0;
    std::int64_t mismatch = 0;
    std::int64_t gap = 0;
};

struct ScalarAffineState {
    FarrarPair pair;
    std::int64_t match = 0;
    std::int64_t mismatch = 0;
    std::int64_t gap_open = 0;
    std::int64_t gap_extend = 0;
};

// Local scores with linear gaps; the alternative's index follows the pair's width (0 .. 3 for
// 8, 16, 32, 64).
struct PreparedSmithWatermanFarrarScore {
    std::variant<SwarLinearState<std::int8_t>, SwarLinearState<std::int16_t>,
                 SwarLinearState<std::int32_t>, ScalarLinearState>
        state;
};

// Affine gaps, scored as a local or as a global alignment from the same state.
struct PreparedAffineScore {
    std::variant<SwarAffineState<std::int8_t>, SwarAffineState<std::int16_t>,
                 SwarAffineState<std::int32_t>, ScalarAffineState>
        state;
};

// The closed form is tried at build for the lane states (a covered pair builds nothing) and
// at every evaluation for 64-bit cells. Another width: RuntimeError.
PreparedSmithWatermanFarrarScore swar_make_prepared_score(const FarrarPair &pair,
                                                          std::int64_t match, std::int64_t mismatch,
                                                          std::int64_t gap);
PreparedAffineScore swar_make_prepared_affine_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap_open,
                                                    std::int64_t gap_extend);

// Evaluation rewrites the work rows only; a valueless object raises std::bad_variant_access.
std::int64_t swar_score_prepared(PreparedSmithWatermanFarrarScore &prepared);
std::int64_t swar_score_prepared_affine(PreparedAffineScore &prepared);
std::int64_t swar_score_prepared_nw_affine(PreparedAffineScore &prepared);

} // namespace tarnwick::backend_swar::detail
