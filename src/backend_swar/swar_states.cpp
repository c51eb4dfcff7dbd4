// Builders of the SWAR striped profile and of the linear and affine states.
#include "backend_swar/swar_states.h"

#include <stdexcept>

namespace tarnwick::backend_swar {

// Builds the striped profile in one zero-copy-free pass over rows, lanes and segments. The size
// checks catch segments * lanes overflowing, row_size * row_count overflowing, or a byte size
// beyond PTRDIFF_MAX, and throw the same length_error a too-large std::vector would.
template <class T>
AlignedVector<T> swar_build_striped_profile(const std::uint8_t *query, std::size_t query_length,
                                            const std::uint8_t *row_symbols, std::size_t row_count,
                                            std::int64_t match, std::int64_t mismatch,
                                            std::size_t segments) {
    constexpr std::size_t lanes = SwarLanes<T>::lanes;
    const std::size_t row_size = segments * lanes;
    std::size_t total = 0;
    if (row_size / lanes != segments || __builtin_mul_overflow(row_size, row_count, &total) ||
        total > PTRDIFF_MAX / sizeof(T))
        throw std::length_error("cannot create std::vector larger than max_size()");
    const T match_lane = static_cast<T>(match);
    const T mismatch_lane = static_cast<T>(mismatch);
    // Prefilled with mismatch, so filler lanes past the query's end and unequal codes both keep
    // mismatch, and only equal codes are overwritten.
    AlignedVector<T> profile(total, mismatch_lane);
    for (std::size_t r = 0; r < row_count; ++r) {
        T *row = profile.data() + r * row_size;
        for (std::size_t k = 0; k < lanes; ++k)
            for (std::size_t i = 0; i < segments; ++i) {
                // Striped order: with segments 2, word 1 of lane 2 holds query position 1 + 2 * 2
                // = 5.
                const std::size_t p = i + k * segments;
                if (p < query_length && query[p] == row_symbols[r])
                    row[i * lanes + k] = match_lane;
            }
    }
    return profile;
}

namespace {

// Sizes of the pair; unless a side is empty (or `skip`), the symbol rows of the target, the
// row offset of each target position, the profile and work rows of `segments` words.
template <class T>
void build_striped_rows(SwarStripedRows<T> &state, const FarrarPair &pair, std::int64_t match,
                        std::int64_t mismatch, bool skip) {
    const auto &query = pair.query_channels;
    const auto &target = pair.target_channels;
    state.query_length = query.size();
    state.target_length = target.size();
    // Filled before the early return, so a skipped or empty state still reads 0xFFFF for every
    // code.
    state.symbol_rows.fill(0xFFFF);
    if (skip || query.empty() || target.empty())
        return;
    state.segments = swar_segments<T>(query.size());
    // Its returned codes become the profile rows, and `symbol_rows[code]` is then read as each
    // target code's row index.
    const std::vector<std::uint8_t> rows =
        build_symbol_map(target.data(), target.size(), state.symbol_rows.data());
    state.profile = swar_build_striped_profile<T>(query.data(), query.size(), rows.data(),
                                                  rows.size(), match, mismatch, state.segments);
    const std::uint64_t row_size = state.segments * SwarLanes<T>::lanes;
    state.target_row_offsets.reserve(target.size());
    // Stores each position's row index times row_size: row 2 with row_size 32, for example, gives
    // offset 64 into `profile`.
    for (const std::uint8_t code : target)
        state.target_row_offsets.push_back(state.symbol_rows[code] * row_size);
    // Each work row is exactly one profile row long, `segments` words of lanes.
    state.h_load.resize(row_size);
    state.h_store.resize(row_size);
    state.e.resize(row_size);
}

} // namespace

template <class T>
SwarLinearState<T> swar_build_linear_state(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap,
                                           std::optional<std::int64_t> known_score) {
    SwarLinearState<T> state;
    state.gap = static_cast<T>(gap);
    state.cached = known_score.has_value();
    // With no known score the cached value is 0, and `cached` stays false, so the value is never
    // read.
    state.cached_score = known_score.value_or(0);
    // A cached score skips everything except the sizes and the 0xFFFF row map.
    build_striped_rows<T>(state, pair, match, mismatch, state.cached);
    return state;
}

template <class T>
SwarAffineState<T> swar_build_affine_state(const FarrarPair &pair, std::int64_t match,
                                           std::int64_t mismatch, std::int64_t gap_open,
                                           std::int64_t gap_extend) {
    SwarAffineState<T> state;
    // Gap values are truncated to T just as match and mismatch are in the profile.
    state.gap_open = static_cast<T>(gap_open);
    state.gap_extend = static_cast<T>(gap_extend);
    // Affine states never skip, because no shortcut is tried for them.
    build_striped_rows<T>(state, pair, match, mismatch, false);
    return state;
}

#define TARNWICK_SWAR_STATE_BUILDERS(T)                                                            \
    template AlignedVector<T> swar_build_striped_profile<T>(                                       \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, std::int64_t,        \
        std::int64_t, std::size_t);                                                                \
    template SwarLinearState<T> swar_build_linear_state<T>(const FarrarPair &, std::int64_t,       \
                                                           std::int64_t, std::int64_t,             \
                                                           std::optional<std::int64_t>);           \
    template SwarAffineState<T> swar_build_affine_state<T>(                                        \
        const FarrarPair &, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
// Instantiated only for 8-, 16- and 32-bit lanes; 64-bit cells use the scalar states instead.
TARNWICK_SWAR_STATE_BUILDERS(std::int8_t)
TARNWICK_SWAR_STATE_BUILDERS(std::int16_t)
TARNWICK_SWAR_STATE_BUILDERS(std::int32_t)

} // namespace tarnwick::backend_swar
