// Definitions of the local affine engines of one instruction set (see affine_score_entries.h).
#pragma once

#include "score/affine_local_kernel.h"
#include "score/affine_score_entries.h"

namespace tarnwick::TARNWICK_ISA {

template <class Ops, bool Q1024>
std::int64_t AffineLocalEntries<Ops, Q1024>::farrar_score(const FarrarPair &pair,
                                                          std::int64_t match,
                                                          std::int64_t mismatch,
                                                          std::int64_t gap_open,
                                                          std::int64_t gap_extend) {
    return with_lane_type(pair.width, "unsupported affine Farrar score width", [&](auto lane) {
        using U = decltype(lane);
        StripedAffineState<U> s =
            build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
        return sw_affine_striped_kernel<Ops, U, Q1024>(s, s.target_row_offsets.data(),
                                                       s.target_row_offsets.size());
    });
}

template <class Ops, bool Q1024>
void *AffineLocalEntries<Ops, Q1024>::make_prepared(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch,
                                                    std::int64_t gap_open,
                                                    std::int64_t gap_extend) {
    return with_lane_type(pair.width, "unsupported affine Farrar score width", [&](auto lane) {
        using U = decltype(lane);
        return static_cast<void *>(new PreparedAffineState(
            std::in_place_type<StripedAffineState<U>>,
            build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend)));
    });
}

template <class Ops, bool Q1024>
std::int64_t AffineLocalEntries<Ops, Q1024>::score_prepared(void *state) {
    return std::visit(
        [](auto &s) {
            using U = decltype(s.gap_open);
            return sw_affine_striped_kernel<Ops, U, Q1024>(s, s.target_row_offsets.data(),
                                                           s.target_row_offsets.size());
        },
        held<PreparedAffineState>(state));
}

template <class Ops, bool Q1024>
void AffineLocalBatchEntries<Ops, Q1024>::farrar_batch(const FarrarBatch &batch,
                                                       std::int64_t match, std::int64_t mismatch,
                                                       std::int64_t gap_open,
                                                       std::int64_t gap_extend,
                                                       std::int64_t *out) {
    with_lane_type(batch.width, "unsupported batch affine Farrar score width", [&](auto lane) {
        using U = decltype(lane);
        StripedAffineBatchState<U> b =
            build_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend);
        sw_affine_striped_batch<Ops, U, Q1024>(b, out);
    });
}

template <class Ops, bool Q1024>
void *AffineLocalBatchEntries<Ops, Q1024>::make_prepared(const FarrarBatch &batch,
                                                         std::int64_t match,
                                                         std::int64_t mismatch,
                                                         std::int64_t gap_open,
                                                         std::int64_t gap_extend) {
    return with_lane_type(
        batch.width, "unsupported prepared batch affine Farrar score width", [&](auto lane) {
            using U = decltype(lane);
            return static_cast<void *>(new PreparedAffineBatchState(
                std::in_place_type<StripedAffineBatchState<U>>,
                build_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend)));
        });
}

template <class Ops, bool Q1024>
std::size_t AffineLocalBatchEntries<Ops, Q1024>::targets(const void *state) {
    return std::visit([](const auto &b) { return b.target_lengths.size(); },
                      held<PreparedAffineBatchState>(const_cast<void *>(state)));
}

template <class Ops, bool Q1024>
void AffineLocalBatchEntries<Ops, Q1024>::score_prepared(void *state, std::int64_t *out) {
    std::visit(
        [out](auto &b) {
            using U = decltype(b.state.gap_open);
            sw_affine_striped_batch<Ops, U, Q1024>(b, out);
        },
        held<PreparedAffineBatchState>(state));
}

} // namespace tarnwick::TARNWICK_ISA
