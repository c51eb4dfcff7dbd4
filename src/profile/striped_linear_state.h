// Striped linear-gap states: one query against one target, or against many targets over one
// shared profile, per lane type U (the unsigned storage of the signed lanes), with the
// closed-form shortcut tried before anything is built. Requires TARNWICK_ISA.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/channel_codes.h"
#include "profile/aligned_vector.h"
#include "profile/score_shortcut.h"
#include "profile/striped_profile.h"

namespace tarnwick::TARNWICK_ISA {

// Layouts of the profile: automatic, alphabet rows, one row per target position, rows per
// window of the target, alphabet rows again.
enum ProfileLayout : std::int32_t {
    layout_automatic = 0,
    layout_alphabet = 1,
    layout_positions = 2,
    layout_windowed = 3,
    layout_alphabet_too = 4,
};

using RowOffsets = AlignedVector<std::uint64_t>;

template <class U> struct StripedLinearState {
    U gap = 0;
    // The closed-form score of the pair; when `cached` is set no dynamic programming runs.
    std::int64_t cached_score = 0;
    bool cached = false;
    std::uint64_t query_length = 0;
    std::uint64_t target_length = 0;
    std::uint64_t segments = 0;
    std::int32_t kernel_variant = 0;
    // Row of each channel code among the distinct target codes; 0xFFFF for absent codes.
    std::uint16_t symbol_rows[256] = {};
    // Element offset of the profile row of every target position.
    RowOffsets target_row_offsets;
    StripedProfile<U> profile;
    // H of the previous and of the current column, and the horizontal-gap row, segments x
    // lanes values each.
    AlignedVector<U> h_load, h_store, e;
};

// The embedded state describes the target being scored; the lists hold every target, and a
// target carries both kinds of closed-form score, so the one profile serves local and global
// evaluation alike.
template <class U> struct StripedLinearBatchState {
    StripedLinearState<U> state;
    std::vector<RowOffsets, AlignedAllocator<RowOffsets>> per_target_offsets;
    AlignedVector<std::uint64_t> target_lengths;
    AlignedVector<ScoreShortcut> shortcuts;
    AlignedVector<ScoreShortcut> global_shortcuts;
};

namespace striped_linear_detail {

inline void mark_nothing_built(std::uint16_t *symbol_rows) {
    for (int c = 0; c < 256; ++c)
        symbol_rows[c] = 0xFFFF;
}

// Profile and row offsets of one target in the alphabet form, against `symbol_rows`.
inline void append_alphabet_offsets(RowOffsets &offsets, const std::uint16_t *symbol_rows,
                                    const std::uint8_t *target, std::size_t n,
                                    std::size_t row_size) {
    offsets.reserve(offsets.size() + n);
    for (std::size_t j = 0; j < n; ++j)
        offsets.push_back(symbol_rows[target[j]] * row_size);
}

// The rows one target adds in the per-position or windowed form, appended to `profile`; its
// offsets go to `offsets`, shifted past the rows already there.
template <class U>
void append_target_rows(StripedProfile<U> &profile, RowOffsets &offsets, std::int32_t form,
                        const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                        std::size_t n, U match, U mismatch, std::size_t segments,
                        std::uint64_t window) {
    const std::size_t row_size = segments * lanes_of<U>;
    const std::uint64_t base = profile.size();
    offsets.reserve(offsets.size() + n);
    if (form == layout_positions) {
        const StripedProfile<U> rows =
            build_striped_profile<U>(query, m, target, n, match, mismatch, segments);
        profile.insert(profile.end(), rows.begin(), rows.end());
        for (std::size_t j = 0; j < n; ++j)
            offsets.push_back(base + j * row_size);
    } else {
        const WindowedProfile<U> windowed =
            build_windowed_profile<U>(query, m, target, n, match, mismatch, segments, window);
        profile.insert(profile.end(), windowed.profile.begin(), windowed.profile.end());
        for (std::uint64_t offset : windowed.row_offsets)
            offsets.push_back(base + offset);
    }
}

} // namespace striped_linear_detail

// Builds the state of one pair. `position_rows_rule` is the automatic choice of the AVX2
// build: at 16 and 32 bits per lane a target whose symbols are mostly distinct (or, when
// preferred, merely varied) gets one profile row per position. `with_e_row` sizes the
// horizontal-gap row, which only the local kernel uses. The shortcut is the caller's: local
// for local states, global for global ones.
template <class U, bool position_rows_rule>
StripedLinearState<U> build_linear_state(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap,
                                         std::int32_t layout, std::uint64_t window,
                                         std::int32_t kernel_variant, bool prefer_position_rows,
                                         ScoreShortcut shortcut, bool with_e_row = true) {
    namespace detail = striped_linear_detail;
    constexpr std::size_t lanes = lanes_of<U>;
    StripedLinearState<U> s;
    const std::uint8_t *query = pair.query_channels.data();
    const std::uint8_t *target = pair.target_channels.data();
    const std::size_t m = pair.query_channels.size(), n = pair.target_channels.size();
    s.gap = static_cast<U>(gap);
    s.query_length = m;
    s.target_length = n;
    s.kernel_variant = kernel_variant;
    s.cached_score = shortcut.score;
    s.cached = shortcut.known;
    if (s.cached || m == 0 || n == 0) {
        detail::mark_nothing_built(s.symbol_rows);
        return s;
    }
    s.segments = segments_for<U>(m);
    const std::size_t row_size = s.segments * lanes;
    const std::vector<std::uint8_t> alphabet = build_symbol_map(target, n, s.symbol_rows);
    std::int32_t form = layout == layout_alphabet_too ? std::int32_t{layout_alphabet} : layout;
    if (form == layout_automatic) {
        form = layout_alphabet;
        if constexpr (position_rows_rule && (sizeof(U) == 2 || sizeof(U) == 4)) {
            const std::uint64_t a = alphabet.size();
            const std::uint64_t varied = sizeof(U) == 2 ? 31 : 47;
            if ((n > 127 && 4 * a >= 3 * n) || (a > varied && prefer_position_rows))
                form = layout_positions;
        }
    }
    const U match_lane = static_cast<U>(match), mismatch_lane = static_cast<U>(mismatch);
    if (form == layout_alphabet) {
        s.profile = build_striped_profile<U>(query, m, alphabet.data(), alphabet.size(), match_lane,
                                             mismatch_lane, s.segments);
        detail::append_alphabet_offsets(s.target_row_offsets, s.symbol_rows, target, n, row_size);
    } else if (form == layout_positions || form == layout_windowed) {
        detail::append_target_rows<U>(s.profile, s.target_row_offsets, form, query, m, target, n,
                                      match_lane, mismatch_lane, s.segments, window);
    }
    s.h_load.resize(row_size);
    s.h_store.resize(row_size);
    if (with_e_row)
        s.e.resize(row_size);
    return s;
}

// Builds the state of one query against every target of a batch: per target its length and
// both closed-form scores (by `shortcuts_of`), then (a non-empty query and at least one
// target) one profile over the union of the targets' symbols (or the rows of each target, for
// layouts 2 and 3) and the row offsets of every target.
template <class U>
StripedLinearBatchState<U>
build_linear_batch_state(const FarrarBatch &batch, std::int64_t match, std::int64_t mismatch,
                         std::int64_t gap, std::int32_t layout, std::uint64_t window,
                         std::int32_t kernel_variant, LinearShortcutsOf shortcuts_of) {
    namespace detail = striped_linear_detail;
    constexpr std::size_t lanes = lanes_of<U>;
    StripedLinearBatchState<U> b;
    StripedLinearState<U> &s = b.state;
    const std::uint8_t *query = batch.query_channels.data();
    const std::size_t m = batch.query_channels.size();
    const std::size_t count = batch.target_channels.size();
    s.kernel_variant = kernel_variant;
    s.gap = static_cast<U>(gap);
    s.query_length = m;
    s.segments = segments_for<U>(m);
    b.target_lengths.reserve(count);
    b.shortcuts.reserve(count);
    b.global_shortcuts.reserve(count);
    for (const std::vector<std::uint8_t> &t : batch.target_channels) {
        b.target_lengths.push_back(t.size());
        const LinearShortcuts both =
            shortcuts_of(query, m, t.data(), t.size(), match, mismatch, gap);
        b.shortcuts.push_back(both.local);
        b.global_shortcuts.push_back(both.global);
    }
    if (m == 0 || count == 0) {
        detail::mark_nothing_built(s.symbol_rows);
        return b;
    }
    const std::size_t row_size = s.segments * lanes;
    const std::vector<std::uint8_t> alphabet =
        build_symbol_map(batch.target_channels, s.symbol_rows);
    const std::int32_t form = layout == layout_automatic || layout == layout_alphabet_too
                                  ? std::int32_t{layout_alphabet}
                                  : layout;
    const U match_lane = static_cast<U>(match), mismatch_lane = static_cast<U>(mismatch);
    if (form == layout_alphabet)
        s.profile = build_striped_profile<U>(query, m, alphabet.data(), alphabet.size(), match_lane,
                                             mismatch_lane, s.segments);
    if (form == layout_alphabet || form == layout_positions || form == layout_windowed) {
        b.per_target_offsets.reserve(count);
        for (const std::vector<std::uint8_t> &t : batch.target_channels) {
            RowOffsets &offsets = b.per_target_offsets.emplace_back();
            if (form == layout_alphabet)
                detail::append_alphabet_offsets(offsets, s.symbol_rows, t.data(), t.size(),
                                                row_size);
            else
                detail::append_target_rows<U>(s.profile, offsets, form, query, m, t.data(),
                                              t.size(), match_lane, mismatch_lane, s.segments,
                                              window);
        }
    }
    s.h_load.resize(row_size);
    s.h_store.resize(row_size);
    s.e.resize(row_size);
    return b;
}

} // namespace tarnwick::TARNWICK_ISA
