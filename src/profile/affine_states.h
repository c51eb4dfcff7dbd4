// Striped affine-gap states: everything the striped affine kernels read to score one query
// against one target (or against many targets) at one lane width, and their builders. Lane
// values are stored unsigned and read by the kernels as two's-complement scores.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "frame/channel_codes.h"
#include "profile/aligned_vector.h"
#include "profile/striped_profile.h"

namespace tarnwick::TARNWICK_ISA {

using RowOffsets = AlignedVector<std::uint64_t>;

template <class U> struct StripedAffineState {
    U gap_open = 0;
    U gap_extend = 0;
    std::uint64_t query_length = 0;
    std::uint64_t target_length = 0;
    std::uint64_t segments = 0; // 0 when either side is empty
    std::array<std::uint16_t, 256> symbol_rows{};
    RowOffsets target_row_offsets; // element offset of each target position's profile row
    StripedProfile<U> profile;     // one row per distinct target code, first-seen order
    AlignedVector<U> h_load, h_store, e;
    // The global border column (H) and the horizontal gaps entering the first target column
    // (E); filled only by the global builders, a cache of what the global kernels compute.
    AlignedVector<U> boundary_h, boundary_e;
};

template <class U> struct StripedAffineBatchState {
    StripedAffineState<U> state; // its target_length and target_row_offsets follow the target
    AlignedVector<RowOffsets> per_target_offsets;
    AlignedVector<std::uint64_t> target_lengths;
};

// The lane minimum: minus infinity of the global kernels.
template <class U> inline constexpr U lane_minimum = U(U(1) << (8 * sizeof(U) - 1));

// H and E of the column before the first target symbol, striped: position p holds
// H = open + p * extend (a vertical gap of p + 1) and E = open + H; positions past the query
// hold minus infinity. Lane arithmetic wraps.
template <class U>
void fill_affine_boundary(U gap_open, U gap_extend, std::uint64_t query_length,
                          std::uint64_t segments, U *h, U *e) {
    constexpr std::size_t lanes = lanes_of<U>;
    for (std::size_t i = 0; i < segments; ++i)
        for (std::size_t k = 0; k < lanes; ++k) {
            const std::uint64_t p = i + k * segments;
            const std::size_t c = i * lanes + k;
            if (p < query_length) {
                h[c] = U(gap_open + U(U(p) * gap_extend));
                e[c] = U(gap_open + h[c]);
            } else {
                h[c] = e[c] = lane_minimum<U>;
            }
        }
}

template <class U> void fill_state_boundary(StripedAffineState<U> &s) {
    const std::size_t n = s.segments * lanes_of<U>;
    s.boundary_h.resize(n);
    s.boundary_e.resize(n);
    fill_affine_boundary(s.gap_open, s.gap_extend, s.query_length, s.segments, s.boundary_h.data(),
                         s.boundary_e.data());
}

template <class U>
void append_row_offsets(RowOffsets &offsets, const std::vector<std::uint8_t> &codes,
                        const std::array<std::uint16_t, 256> &rows, std::size_t row_size) {
    offsets.reserve(codes.size());
    for (std::uint8_t c : codes)
        offsets.push_back(std::uint64_t(rows[c]) * row_size);
}

// Local state: alphabet profile of the distinct target codes, row offsets, zeroed work rows.
template <class U>
StripedAffineState<U> build_affine_state(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    StripedAffineState<U> s;
    s.gap_open = U(gap_open);
    s.gap_extend = U(gap_extend);
    s.query_length = pair.query_channels.size();
    s.target_length = pair.target_channels.size();
    if (s.query_length == 0 || s.target_length == 0) {
        s.symbol_rows.fill(0xFFFF);
        return s;
    }
    s.segments = segments_for<U>(s.query_length);
    const std::size_t row_size = s.segments * lanes_of<U>;
    const std::vector<std::uint8_t> alphabet = build_symbol_map(
        pair.target_channels.data(), pair.target_channels.size(), s.symbol_rows.data());
    s.profile =
        build_striped_profile<U>(pair.query_channels.data(), s.query_length, alphabet.data(),
                                 alphabet.size(), U(match), U(mismatch), s.segments);
    append_row_offsets<U>(s.target_row_offsets, pair.target_channels, s.symbol_rows, row_size);
    s.h_load.resize(row_size);
    s.h_store.resize(row_size);
    s.e.resize(row_size);
    return s;
}

// Global state: the local one with the border column stored.
template <class U>
StripedAffineState<U> build_nw_affine_state(const FarrarPair &pair, std::int64_t match,
                                            std::int64_t mismatch, std::int64_t gap_open,
                                            std::int64_t gap_extend) {
    StripedAffineState<U> s = build_affine_state<U>(pair, match, mismatch, gap_open, gap_extend);
    if (s.segments)
        fill_state_boundary(s);
    return s;
}

// One profile over the union of the targets' codes, each target's row offsets and length.
template <class U>
StripedAffineBatchState<U> build_affine_batch_state(const FarrarBatch &batch, std::int64_t match,
                                                    std::int64_t mismatch, std::int64_t gap_open,
                                                    std::int64_t gap_extend, bool global = false) {
    StripedAffineBatchState<U> b;
    StripedAffineState<U> &s = b.state;
    s.gap_open = U(gap_open);
    s.gap_extend = U(gap_extend);
    s.query_length = batch.query_channels.size();
    s.segments = segments_for<U>(s.query_length);
    const auto &targets = batch.target_channels;
    if (!targets.empty()) {
        b.target_lengths.reserve(targets.size());
        b.per_target_offsets.reserve(targets.size());
        for (const auto &t : targets)
            b.target_lengths.push_back(t.size());
    }
    if (s.query_length == 0 || targets.empty()) {
        s.symbol_rows.fill(0xFFFF);
        return b;
    }
    const std::size_t row_size = s.segments * lanes_of<U>;
    const std::vector<std::uint8_t> alphabet = build_symbol_map(targets, s.symbol_rows.data());
    s.profile =
        build_striped_profile<U>(batch.query_channels.data(), s.query_length, alphabet.data(),
                                 alphabet.size(), U(match), U(mismatch), s.segments);
    for (const auto &t : targets) {
        b.per_target_offsets.emplace_back();
        append_row_offsets<U>(b.per_target_offsets.back(), t, s.symbol_rows, row_size);
    }
    s.h_load.resize(row_size);
    s.h_store.resize(row_size);
    s.e.resize(row_size);
    if (global)
        fill_state_boundary(s);
    return b;
}

template <class U>
StripedAffineBatchState<U> build_nw_affine_batch_state(const FarrarBatch &batch, std::int64_t match,
                                                       std::int64_t mismatch, std::int64_t gap_open,
                                                       std::int64_t gap_extend) {
    return build_affine_batch_state<U>(batch, match, mismatch, gap_open, gap_extend, true);
}

} // namespace tarnwick::TARNWICK_ISA
