// Makers and evaluations of the prepared linear-gap objects of one instruction set: the state
// of the encoding's width, created on the heap and handed over with the functions that copy,
// destroy and score it. Requires TARNWICK_ISA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "profile/opaque_state.h"
#include "profile/prepared_linear.h"
#include "profile/striped_linear_state.h"
#include "score/lane_width.h"
#include "score/score_engine_entries.h"
#include "score/score_shortcuts.h"
#include "score/striped_linear_global.h"
#include "score/striped_linear_local.h"

namespace tarnwick::TARNWICK_ISA {

namespace prepared_linear_detail {

// Binds the striped local kernel of lane type T to a scoring table: the prepared state stores
// unsigned U cells, and the kernel runs on the signed T.
template <class Ops, class T, bool avx2_family> struct PairOfLane {
    using U = std::make_unsigned_t<T>;
    using State = StripedLinearState<U>;

    // The opaque pointer must be a State built for this same T and avx2_family, which make_score
    // pairs with these ops; the cast does not check it.
    static std::int64_t local_score(void *state) {
        return sw_linear_striped_kernel<Ops, T, avx2_family>(*static_cast<State *>(state));
    }
    // This table is static, so the pointer that make_score hands out stays valid as long as any
    // state that uses it.
    static constexpr PreparedScoreOps ops{&local_score};
};

// The batch kernels of the AVX2 build, the only one with batch objects.
template <class Ops, class T> struct BatchOfLane {
    using U = std::make_unsigned_t<T>;
    using Batch = StripedLinearBatchState<U>;

    // One target per entry of target_lengths.
    static std::size_t target_count(const void *batch) {
        return static_cast<const Batch *>(batch)->target_lengths.size();
    }
    // Local and global scoring read the same batch state, so one prepared batch serves both; the
    // local kernel here always takes the AVX2 path flag.
    static void local_scores(void *batch, std::int64_t *out) {
        sw_linear_striped_batch<Ops, T, true>(*static_cast<Batch *>(batch), out);
    }
    static void global_scores(void *batch, std::int64_t *out) {
        nw_linear_striped_batch<Ops, T>(*static_cast<Batch *>(batch), out);
    }
    static constexpr PreparedBatchOps ops{&target_count, &local_scores, &global_scores};
};

} // namespace prepared_linear_detail

// The closed-form shortcut is worked out once here, on the channel codes, and handed to the state
// builder, so later scores of this state do not recompute it.
template <class Ops, bool avx2_family>
PreparedParts<PreparedScoreOps> PreparedLinearEntries<Ops, avx2_family>::make_score(
    const FarrarPair &pair, std::int64_t match, std::int64_t mismatch, std::int64_t gap,
    std::int32_t layout, std::uint64_t window, std::int32_t kernel_variant,
    bool prefer_position_rows) {
    return with_lane_type(pair.width, "unsupported Farrar score width", [&]<class T>() {
        using Lane = prepared_linear_detail::PairOfLane<Ops, T, avx2_family>;
        const ScoreShortcut shortcut = farrar_sw_score_shortcut(
            pair.query_channels.data(), pair.query_channels.size(), pair.target_channels.data(),
            pair.target_channels.size(), match, mismatch, gap);
        // If building the state throws, the new-expression releases its memory, so nothing leaks;
        // otherwise the caller owns the pointer through the returned parts.
        auto *state = new typename Lane::State(build_linear_state<typename Lane::U, avx2_family>(
            pair, match, mismatch, gap, layout, window, kernel_variant, prefer_position_rows,
            shortcut));
        return PreparedParts<PreparedScoreOps>{&OpaqueStateOpsOf<typename Lane::State>::ops,
                                               &Lane::ops, state};
    });
}

// Unlike make_score, this passes the shortcut function itself rather than one result, because each
// target of the batch needs its own local and global shortcuts.
template <class Ops>
PreparedParts<PreparedBatchOps> PreparedLinearBatchEntries<Ops>::make_batch(
    const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch, std::int64_t gap,
    std::int32_t layout, std::uint64_t window, std::int32_t kernel_variant) {
    return with_lane_type(
        batch.width, "unsupported prepared batch Farrar score width", [&]<class T>() {
            using Lane = prepared_linear_detail::BatchOfLane<Ops, T>;
            auto *state = new typename Lane::Batch(build_linear_batch_state<typename Lane::U>(
                batch, match, mismatch, gap, layout, window, kernel_variant,
                &farrar_linear_score_shortcuts));
            return PreparedParts<PreparedBatchOps>{&OpaqueStateOpsOf<typename Lane::Batch>::ops,
                                                   &Lane::ops, state};
        });
}

} // namespace tarnwick::TARNWICK_ISA
