// The SWAR striped profile and the states the SWAR score kernels run on: the profile over
// the target's distinct symbols, the row offset of every target position and the work rows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "backend_swar/swar_buffer.h"
#include "backend_swar/swar_lanes.h"
#include "frame/channel_codes.h"

namespace tarnwick::backend_swar {

// ceil(n / lanes): word i, lane k of a striped row holds query position i + k * segments.
template <class T> constexpr std::size_t swar_segments(std::size_t query_length) {
    return (query_length + SwarLanes<T>::lanes - 1) / SwarLanes<T>::lanes;
}

// Which lanes hold real query positions: lanes 0 .. a of the segments before `split`, lanes
// 0 .. a - 1 of the others, with a = (n - 1) div segments; filler positions are the rest.
template <class T> struct SwarRealLanes {
    std::size_t split = 0;
    SwarWord head_mask = 0;
    SwarWord tail_mask = 0;

    SwarRealLanes(std::size_t query_length, std::size_t segments) {
        if (query_length == 0 || segments == 0)
            return;
        const std::size_t top = (query_length - 1) / segments;
        split = (query_length - 1) % segments + 1;
        head_mask = lanes_below(top + 1);
        tail_mask = lanes_below(top);
    }
    static SwarWord lanes_below(std::size_t count) {
        return count >= SwarLanes<T>::lanes ? ~SwarWord{0}
                                            : (SwarWord{1} << (count * SwarLanes<T>::bits)) - 1;
    }
};

// What both states hold: the striped profile over the target's distinct symbols (one row per
// symbol in first-seen order; `symbol_rows` gives a code's row, 0xFFFF when absent), the
// profile offset of every target position and the work rows of `segments` words. Nothing is
// built (segments 0, every row 0xFFFF) when a side is empty.
template <class T> struct SwarStripedRows {
    std::uint64_t query_length = 0;
    std::uint64_t target_length = 0;
    std::uint64_t segments = 0;
    std::array<std::uint16_t, 256> symbol_rows{};
    std::vector<std::uint64_t> target_row_offsets;
    AlignedVector<T> profile;
    AlignedVector<T> h_load;
    AlignedVector<T> h_store;
    AlignedVector<T> e;
};

// Local linear state, one per lane type. With `cached` set nothing is built either and the
// kernel answers `cached_score` at once.
template <class T> struct SwarLinearState : SwarStripedRows<T> {
    T gap = 0;
    std::int64_t cached_score = 0;
    bool cached = false;
};

// Affine state of the local and the global kernels, one per lane type. The boundary rows stay
// empty: the global kernels compute their borders on every run.
template <class T> struct SwarAffineState : SwarStripedRows<T> {
    T gap_open = 0;
    T gap_extend = 0;
    AlignedVector<T> boundary_h;
    AlignedVector<T> boundary_e;
};

// rows x segments x lanes values: lane k of word i of row r scores row symbol r against query
// position i + k * segments (`match` on equal codes, `mismatch` otherwise and at filler
// positions past the query's end), both truncated to T.
template <class T>
AlignedVector<T> swar_build_striped_profile(const std::uint8_t *query, std::size_t query_length,
                                            const std::uint8_t *row_symbols, std::size_t row_count,
                                            std::int64_t match, std::int64_t mismatch,
                                            std::size_t segments);

// `known_score` is the closed-form score when one applies; the state then caches it and builds
// nothing. The pair's width is not read: T decides the lanes.
template <class T>
SwarLinearState<T> swar_build_linear_state(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap,
                                           std::optional<std::int64_t> known_score);

template <class T>
SwarAffineState<T> swar_build_affine_state(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap_open,
                                           std::int64_t gap_extend);

#define TARNWICK_SWAR_STATE_BUILDERS(T)                                                            \
    extern template AlignedVector<T> swar_build_striped_profile<T>(                                \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, std::int64_t,        \
        std::int64_t, std::size_t);                                                                \
    extern template SwarLinearState<T> swar_build_linear_state<T>(                                 \
        const FarrarPair &, std::int64_t, std::int64_t, std::int64_t,                              \
        std::optional<std::int64_t>);                                                              \
    extern template SwarAffineState<T> swar_build_affine_state<T>(                                 \
        const FarrarPair &, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
TARNWICK_SWAR_STATE_BUILDERS(std::int8_t)
TARNWICK_SWAR_STATE_BUILDERS(std::int16_t)
TARNWICK_SWAR_STATE_BUILDERS(std::int32_t)
#undef TARNWICK_SWAR_STATE_BUILDERS

} // namespace tarnwick::backend_swar
