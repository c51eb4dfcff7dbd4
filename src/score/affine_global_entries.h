// Definitions of the global affine engines of one instruction set (see affine_score_entries.h).
#pragma once

#include "score/affine_global_kernel.h"
#include "score/affine_score_entries.h"

namespace tarnwick::TARNWICK_ISA {

// Builds a striped state on the unsigned form of the lane type that with_lane_type picks for
// pair.width. nw_affine_striped_score then runs the padded kernel when the query leaves spare
// lanes, the square one when the target has the query's length, and the exact one otherwise.
template <class Ops>
std::int64_t AffineGlobalEntries<Ops>::farrar_score(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap_open,
                                                    std::int64_t gap_extend) {
    return with_lane_type(
        pair.width, "unsupported global affine Farrar score width", [&]<class T>() {
            using U = std::make_unsigned_t<T>;
            // The kernels compute the border column themselves.
            StripedAffineState<U> s =
                build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
            return nw_affine_striped_score<Ops, U>(s);
        });
}

// Returns a newly allocated PreparedAffineLanes as a void pointer. Its variant holds the state of
// the pair's width, and the list of narrower states stays empty, so score_prepared runs this one
// state.
template <class Ops>
void *AffineGlobalEntries<Ops>::make_prepared(const FarrarPair &pair, std::int64_t match,
                                              std::int64_t mismatch, std::int64_t gap_open,
                                              std::int64_t gap_extend) {
    return with_lane_type(pair.width, "unsupported affine Farrar score width", [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        return static_cast<void *>(new PreparedAffineLanes{
            PreparedAffineState(
                std::in_place_type<StripedAffineState<U>>,
                build_nw_affine_state<U>(pair, match, mismatch, gap_open, gap_extend)),
            {}});
    });
}

template <class Ops> std::int64_t AffineGlobalEntries<Ops>::score_prepared(void *state) {
    // The lane type comes back from the type of the stored gap_open. Each call rebuilds the border
    // column and the work rows from the state, so repeated calls on one prepared object give the
    // same score.
    return std::visit(
        [](auto &s) {
            using U = decltype(s.gap_open);
            return nw_affine_striped_score<Ops, U>(s);
        },
        held<PreparedAffineLanes>(state).state);
}

// out needs one entry per target. The batch kernel reuses one state and swaps in each target's
// length and row offsets before scoring it; a target without offsets is scored with an empty
// offset list.
template <class Ops>
void AffineGlobalBatchEntries<Ops>::farrar_batch(const FarrarBatch &batch, std::int64_t match,
                                                 std::int64_t mismatch, std::int64_t gap_open,
                                                 std::int64_t gap_extend, std::int64_t *out) {
    with_lane_type(batch.width, "unsupported batch affine Farrar score width", [&]<class T>() {
        using U = std::make_unsigned_t<T>;
        StripedAffineBatchState<U> b =
            build_nw_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend);
        nw_affine_striped_batch<Ops, U>(b, out);
    });
}

template <class Ops>
void *AffineGlobalBatchEntries<Ops>::make_prepared(const FarrarBatch &batch, std::int64_t match,
                                                   std::int64_t mismatch, std::int64_t gap_open,
                                                   std::int64_t gap_extend) {
    return with_lane_type(
        batch.width, "unsupported prepared batch affine Farrar score width", [&]<class T>() {
            using U = std::make_unsigned_t<T>;
            return static_cast<void *>(new PreparedAffineBatchLanes{
                PreparedAffineBatchState(
                    std::in_place_type<StripedAffineBatchState<U>>,
                    build_nw_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend)),
                {}});
        });
}

template <class Ops>
void AffineGlobalBatchEntries<Ops>::score_prepared(void *state, std::int64_t *out) {
    // As in the pair form, the lane type is read from the held state's gap_open, and the batch
    // state is rescored in place, target by target, into out.
    std::visit(
        [out](auto &b) {
            using U = decltype(b.state.gap_open);
            nw_affine_striped_batch<Ops, U>(b, out);
        },
        held<PreparedAffineBatchLanes>(state).state);
}

} // namespace tarnwick::TARNWICK_ISA
