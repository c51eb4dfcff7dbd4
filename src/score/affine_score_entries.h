// The affine score engines of one instruction set as plain functions over the kernel templates:
// declarations here, definitions in affine_local_entries.h and affine_global_entries.h, each
// instantiated in a file of its own per instruction set, and the engine table that names them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>
#include <vector>

#include "frame/channel_codes.h"
#include "profile/affine_states.h"
#include "profile/opaque_state.h"
#include "score/affine_score_engines.h"
#include "score/lane_width.h"

namespace tarnwick::TARNWICK_ISA {

// A prepared state of the width the encoder chose, alternative 0 .. 3 for 8 .. 64 bits.
using PreparedAffineState =
    std::variant<StripedAffineState<std::uint8_t>, StripedAffineState<std::uint16_t>,
                 StripedAffineState<std::uint32_t>, StripedAffineState<std::uint64_t>>;
using PreparedAffineBatchState =
    std::variant<StripedAffineBatchState<std::uint8_t>, StripedAffineBatchState<std::uint16_t>,
                 StripedAffineBatchState<std::uint32_t>, StripedAffineBatchState<std::uint64_t>>;

// A prepared object: the state of the encoder's width, which every kernel may run on, and for
// local scores the states of the narrower lanes a score is tried on first, narrowest first.
struct PreparedAffineLanes {
    PreparedAffineState state;
    std::vector<PreparedAffineState> narrower;
};
struct PreparedAffineBatchLanes {
    PreparedAffineBatchState state;
    std::vector<PreparedAffineBatchState> narrower;
};

template <class State> State &held(void *state) {
    if (!state)
        throw std::bad_variant_access();
    return *static_cast<State *>(state);
}

// Q1024: the 32-bit local kernel has its unrolled form for 1024-position queries.
template <class Ops, bool Q1024> struct AffineLocalEntries {
    static std::int64_t farrar_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend);
    static void *make_prepared(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                               std::int64_t gap_open, std::int64_t gap_extend);
    static std::int64_t score_prepared(void *state);
};

template <class Ops, bool Q1024> struct AffineLocalBatchEntries {
    static void farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap_open, std::int64_t gap_extend, std::int64_t *out);
    static void *make_prepared(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                               std::int64_t gap_open, std::int64_t gap_extend);
    static std::size_t targets(const void *state);
    static void score_prepared(void *state, std::int64_t *out);
};

template <class Ops> struct AffineGlobalEntries {
    static std::int64_t farrar_score(const FarrarPair &pair, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap_open,
                                     std::int64_t gap_extend);
    static void *make_prepared(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                               std::int64_t gap_open, std::int64_t gap_extend);
    static std::int64_t score_prepared(void *state);
};

template <class Ops> struct AffineGlobalBatchEntries {
    static void farrar_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                             std::int64_t gap_open, std::int64_t gap_extend, std::int64_t *out);
    static void *make_prepared(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                               std::int64_t gap_open, std::int64_t gap_extend);
    static void score_prepared(void *state, std::int64_t *out);
};

// The table of one instruction set; without batch states its batch entries are null.
template <class Ops, bool Q1024, bool Batch>
constexpr AffineScoreEngines make_affine_score_engines() {
    using Local = AffineLocalEntries<Ops, Q1024>;
    using Global = AffineGlobalEntries<Ops>;
    AffineScoreEngines t{};
    t.sw_affine_farrar_score = &Local::farrar_score;
    t.nw_affine_farrar_score = &Global::farrar_score;
    t.prepared_ops = &OpaqueStateOpsOf<PreparedAffineLanes>::ops;
    t.make_prepared_affine_score = &Local::make_prepared;
    t.make_prepared_nw_affine_score = &Global::make_prepared;
    t.score_prepared_affine = &Local::score_prepared;
    t.score_prepared_nw_affine = &Global::score_prepared;
    if constexpr (Batch) {
        using LocalBatch = AffineLocalBatchEntries<Ops, Q1024>;
        using GlobalBatch = AffineGlobalBatchEntries<Ops>;
        t.sw_affine_farrar_batch = &LocalBatch::farrar_batch;
        t.nw_affine_farrar_batch = &GlobalBatch::farrar_batch;
        t.prepared_batch_ops = &OpaqueStateOpsOf<PreparedAffineBatchLanes>::ops;
        t.make_prepared_affine_score_batch = &LocalBatch::make_prepared;
        t.make_prepared_nw_affine_score_batch = &GlobalBatch::make_prepared;
        t.prepared_batch_targets = &LocalBatch::targets;
        t.score_prepared_affine_batch = &LocalBatch::score_prepared;
        t.score_prepared_nw_affine_batch = &GlobalBatch::score_prepared;
    }
    return t;
}

} // namespace tarnwick::TARNWICK_ISA
