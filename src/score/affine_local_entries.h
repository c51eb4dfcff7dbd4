// Definitions of the local affine engines of one instruction set (see affine_score_entries.h).
// A local score runs first on the narrowest lanes its scores allow and moves to wider lanes only
// when that run saturates; the encoder's width, which holds every cell, comes last.
#pragma once

#include <memory>
#include <vector>

#include "score/affine_local_kernel.h"
#include "score/affine_score_entries.h"

namespace tarnwick::TARNWICK_ISA {

// The lane widths of a local affine score, narrowest first: 8 and 16 bits where the scores
// allow a narrow run below the encoder's width, then that width. A width the kernels do not
// have stays alone, so that its dispatch raises.
struct LocalLaneWidths {
    std::uint8_t width[3];
    int count = 0;
    // Every listed width but the last is narrow: for widths {8, 16, 32} with count 3, k = 0 and 1
    // are narrow and k = 2, the encoder's width, is not.
    bool narrow(int k) const { return k + 1 < count; }
};

// Example: width 32 with match 2, mismatch -3, gap_open -5 and gap_extend -1 gives {8, 16, 32},
// and width 16 with the same scores gives {8, 16}. A positive gap value fails
// narrow_local_lanes_hold and leaves the width alone.
inline LocalLaneWidths local_lane_widths(std::uint8_t width, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    LocalLaneWidths w;
    const bool known = width == 16 || width == 32 || width == 64;
    if (known && narrow_local_lanes_hold<std::int8_t>(match, mismatch, gap_open, gap_extend))
        w.width[w.count++] = 8;
    // Only a width above 16 lists 16 as narrow, so a 16-bit width is never listed twice.
    if (known && width > 16 &&
        narrow_local_lanes_hold<std::int16_t>(match, mismatch, gap_open, gap_extend))
        w.width[w.count++] = 16;
    // The encoder's width always comes last, so count is between 1 and 3.
    w.width[w.count++] = width;
    return w;
}

// A prepared object of the kind Lanes: the state of the encoder's width and those of the
// narrower widths, each from state_of(width).
template <class Lanes, class StateOf>
void *prepared_lanes(const LocalLaneWidths &widths, std::uint8_t width, StateOf state_of) {
    // The unique_ptr frees the object if a later state_of throws. narrower holds the states
    // narrowest first, and the loop stops before the last width, whose state is already in state.
    auto prepared = std::make_unique<Lanes>(Lanes{state_of(width), {}});
    for (int k = 0; widths.narrow(k); ++k)
        prepared->narrower.push_back(state_of(widths.width[k]));
    // The caller receives ownership of the new object.
    return prepared.release();
}

template <class Ops, bool Q1024>
std::int64_t AffineLocalEntries<Ops, Q1024>::farrar_score(const FarrarPair &pair,
                                                          std::int64_t match, std::int64_t mismatch,
                                                          std::int64_t gap_open,
                                                          std::int64_t gap_extend) {
    const LocalLaneWidths widths =
        local_lane_widths(pair.width, match, mismatch, gap_open, gap_extend);
    // Starting at saturated_score makes the loop run the narrowest width and stop at the first
    // width whose run did not saturate. The last width runs as not narrow, so it never reports
    // saturation.
    std::int64_t score = saturated_score;
    for (int k = 0; k < widths.count && score == saturated_score; ++k)
        score = with_lane_type(
            widths.width[k], "unsupported affine Farrar score width", [&]<class T>() {
                using U = std::make_unsigned_t<T>;
                // A long query in the extending regime is scored in blocks, each with its own
                // state, instead of one state over the whole query.
                if (runs_in_query_blocks<U>(pair.query_channels.size(), gap_open, gap_extend))
                    return sw_affine_blocked_score<Ops, U>(pair, match, mismatch, gap_open,
                                                           gap_extend, widths.narrow(k));
                StripedAffineState<U> s =
                    build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
                return sw_affine_striped_kernel<Ops, U, Q1024>(
                    s, s.target_row_offsets.data(), s.target_row_offsets.size(), widths.narrow(k));
            });
    return score;
}

// Builds the states of all listed widths up front. score_prepared then tries them narrowest first,
// as farrar_score does, without rebuilding any of them.
template <class Ops, bool Q1024>
void *AffineLocalEntries<Ops, Q1024>::make_prepared(const FarrarPair &pair, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap_open,
                                                    std::int64_t gap_extend) {
    const LocalLaneWidths widths =
        local_lane_widths(pair.width, match, mismatch, gap_open, gap_extend);
    auto state_of = [&](std::uint8_t width) {
        return with_lane_type(width, "unsupported affine Farrar score width", [&]<class T>() {
            using U = std::make_unsigned_t<T>;
            return PreparedAffineState(
                std::in_place_type<StripedAffineState<U>>,
                build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend));
        });
    };
    return prepared_lanes<PreparedAffineLanes>(widths, pair.width, state_of);
}

template <class Ops, bool Q1024>
std::int64_t AffineLocalEntries<Ops, Q1024>::score_prepared(void *state) {
    PreparedAffineLanes &prepared = held<PreparedAffineLanes>(state);
    auto run = [](PreparedAffineState &lanes, bool narrow) {
        return std::visit(
            [narrow](auto &s) {
                using U = decltype(s.gap_open);
                return sw_affine_striped_kernel<Ops, U, Q1024>(s, s.target_row_offsets.data(),
                                                               s.target_row_offsets.size(), narrow);
            },
            lanes);
    };
    // narrower is ordered narrowest first, and the first run that does not saturate gives the
    // score.
    for (PreparedAffineState &lanes : prepared.narrower) {
        const std::int64_t score = run(lanes, true);
        if (score != saturated_score)
            return score;
    }
    // The encoder's width runs as not narrow, and its score is returned as it is.
    return run(prepared.state, false);
}

// The targets of a batch whose indices are listed, in that order.
inline FarrarBatch batch_subset(const FarrarBatch &batch, const std::vector<std::size_t> &which) {
    // Target j of the subset is batch target which[j]. The query and the shared settings are
    // copied, so which = {2, 5} yields a two-target batch of targets 2 and 5.
    FarrarBatch subset;
    subset.width = batch.width;
    subset.symbol_count = batch.symbol_count;
    subset.score_bound = batch.score_bound;
    subset.query_channels = batch.query_channels;
    subset.target_channels.reserve(which.size());
    for (std::size_t i : which)
        subset.target_channels.push_back(batch.target_channels[i]);
    return subset;
}

template <class Ops, bool Q1024>
void AffineLocalBatchEntries<Ops, Q1024>::farrar_batch(const FarrarBatch &batch, std::int64_t match,
                                                       std::int64_t mismatch, std::int64_t gap_open,
                                                       std::int64_t gap_extend, std::int64_t *out) {
    const LocalLaneWidths widths =
        local_lane_widths(batch.width, match, mismatch, gap_open, gap_extend);
    auto score = [&](int k, const FarrarBatch &targets, std::int64_t *scores) {
        with_lane_type(
            widths.width[k], "unsupported batch affine Farrar score width", [&]<class T>() {
                using U = std::make_unsigned_t<T>;
                StripedAffineBatchState<U> b =
                    build_affine_batch_state<U>(targets, match, mismatch, gap_open, gap_extend);
                sw_affine_striped_batch<Ops, U, Q1024>(b, scores, widths.narrow(k));
            });
    };
    // The narrowest width scores every target; when only the encoder's width is listed, this is
    // the only run.
    score(0, batch, out);
    // Each wider run scores only the targets the narrower one left saturated.
    for (int k = 1; k < widths.count; ++k) {
        // Example: out = {7, saturated, 3, saturated} after the 8-bit run gives saturated = {1,
        // 3}. The 16-bit run then scores a two-target subset, and rescored[0] and rescored[1] go
        // back to out[1] and out[3].
        std::vector<std::size_t> saturated;
        for (std::size_t i = 0; i < batch.target_channels.size(); ++i)
            if (out[i] == saturated_score)
                saturated.push_back(i);
        // Once no target is saturated, the wider widths are not run.
        if (saturated.empty())
            return;
        std::vector<std::int64_t> rescored(saturated.size());
        score(k, batch_subset(batch, saturated), rescored.data());
        for (std::size_t j = 0; j < saturated.size(); ++j)
            out[saturated[j]] = rescored[j];
    }
}

// Each state is built from the whole batch, so every width's state holds every target and
// score_prepared can rescore any of them by index.
template <class Ops, bool Q1024>
void *AffineLocalBatchEntries<Ops, Q1024>::make_prepared(const FarrarBatch &batch,
                                                         std::int64_t match, std::int64_t mismatch,
                                                         std::int64_t gap_open,
                                                         std::int64_t gap_extend) {
    const LocalLaneWidths widths =
        local_lane_widths(batch.width, match, mismatch, gap_open, gap_extend);
    auto state_of = [&](std::uint8_t width) {
        return with_lane_type(
            width, "unsupported prepared batch affine Farrar score width", [&]<class T>() {
                using U = std::make_unsigned_t<T>;
                return PreparedAffineBatchState(
                    std::in_place_type<StripedAffineBatchState<U>>,
                    build_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend));
            });
    };
    return prepared_lanes<PreparedAffineBatchLanes>(widths, batch.width, state_of);
}

template <class Ops, bool Q1024>
std::size_t AffineLocalBatchEntries<Ops, Q1024>::targets(const void *state) {
    // held takes a non-const pointer. Every state holds every target, so the encoder-width state's
    // count is the batch's.
    return std::visit([](const auto &b) { return b.target_lengths.size(); },
                      held<PreparedAffineBatchLanes>(const_cast<void *>(state)).state);
}

template <class Ops, bool Q1024>
void AffineLocalBatchEntries<Ops, Q1024>::score_prepared(void *state, std::int64_t *out) {
    PreparedAffineBatchLanes &prepared = held<PreparedAffineBatchLanes>(state);
    // Every state holds every target: the narrowest scores them all, each wider one only those
    // still saturated.
    bool first = true;
    auto run = [&](PreparedAffineBatchState &lanes, bool narrow) {
        std::visit(
            [&](auto &b) {
                using U = decltype(b.state.gap_open);
                // The first state run, the narrowest one listed, scores every target; later states
                // only replace outputs still at saturated_score.
                if (first) {
                    sw_affine_striped_batch<Ops, U, Q1024>(b, out, narrow);
                    return;
                }
                // The profile maximum is taken once per state and shared by every target that
                // state rescores.
                const std::int64_t profile_max = state_profile_maximum<Ops>(b.state);
                for (std::size_t i = 0; i < b.target_lengths.size(); ++i)
                    if (out[i] == saturated_score)
                        out[i] = sw_affine_batch_target<Ops, U, Q1024>(b, i, profile_max, narrow);
            },
            lanes);
        // Cleared after the first state, so each later run takes the rescoring branch.
        first = false;
    };
    for (PreparedAffineBatchState &lanes : prepared.narrower)
        run(lanes, true);
    run(prepared.state, false);
}

} // namespace tarnwick::TARNWICK_ISA
