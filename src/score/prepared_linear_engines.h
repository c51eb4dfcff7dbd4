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
#include "score/striped_linear_global.h"
#include "score/striped_linear_local.h"

namespace tarnwick::TARNWICK_ISA {

// `avx2_family`: the automatic position rows and the 1024-position kernels of the AVX2 build.
template <class Ops, bool avx2_family> struct PreparedLinearEngines {
    template <class T> struct OfLane {
        using U = std::make_unsigned_t<T>;
        using State = StripedLinearState<U>;
        using Batch = StripedLinearBatchState<U>;

        static std::int64_t local_score(void *state) {
            return sw_linear_striped_kernel<Ops, T, avx2_family>(*static_cast<State *>(state));
        }
        static std::size_t target_count(const void *batch) {
            return static_cast<const Batch *>(batch)->target_lengths.size();
        }
        static void local_scores(void *batch, std::int64_t *out) {
            sw_linear_striped_batch<Ops, T, avx2_family>(*static_cast<Batch *>(batch), out);
        }
        static void global_scores(void *batch, std::int64_t *out) {
            nw_linear_striped_batch<Ops, T>(*static_cast<Batch *>(batch), out);
        }
        static constexpr PreparedScoreOps score_ops{&local_score};
        static constexpr PreparedBatchOps batch_ops{&target_count, &local_scores,
                                                    &global_scores};
    };

    static PreparedParts<PreparedScoreOps>
    make_score(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
               std::int64_t gap, std::int32_t layout, std::uint64_t window,
               std::int32_t kernel_variant, bool prefer_position_rows) {
        return with_lane_type(pair.width, "unsupported Farrar score width", [&]<class T>() {
            using Lane = OfLane<T>;
            const ScoreShortcut shortcut = farrar_sw_score_shortcut(
                pair.query_channels.data(), pair.query_channels.size(),
                pair.target_channels.data(), pair.target_channels.size(), match, mismatch, gap);
            auto *state = new typename Lane::State(build_linear_state<typename Lane::U, avx2_family>(
                pair, match, mismatch, gap, layout, window, kernel_variant, prefer_position_rows,
                shortcut));
            return PreparedParts<PreparedScoreOps>{&OpaqueStateOpsOf<typename Lane::State>::ops,
                                                   &Lane::score_ops, state};
        });
    }

    static PreparedParts<PreparedBatchOps>
    make_batch(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
               std::int64_t gap, std::int32_t layout, std::uint64_t window,
               std::int32_t kernel_variant) {
        return with_lane_type(batch.width, "unsupported prepared batch Farrar score width",
                              [&]<class T>() {
                                  using Lane = OfLane<T>;
                                  auto *state = new typename Lane::Batch(
                                      build_linear_batch_state<typename Lane::U>(
                                          batch, match, mismatch, gap, layout, window,
                                          kernel_variant));
                                  return PreparedParts<PreparedBatchOps>{
                                      &OpaqueStateOpsOf<typename Lane::Batch>::ops,
                                      &Lane::batch_ops, state};
                              });
    }
};

} // namespace tarnwick::TARNWICK_ISA
