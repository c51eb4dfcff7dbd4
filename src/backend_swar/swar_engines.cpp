// Width switches of the SWAR score engines.
#include "backend_swar/swar_engines.h"

#include <type_traits>

#include "backend_swar/swar_kernels.h"
#include "backend_swar/swar_scalar_kernels.h"
#include "frame/cell_width.h"
#include "frame/errors.h"

namespace tarnwick::backend_swar {

namespace {

// The SWAR kernel for the lane type of an 8-, 16- or 32-bit pair (`lanes` gets a value of
// that type), the scalar kernel on the channel codes for a 64-bit one; `error` for others.
template <class Lanes, class Scalar>
std::int64_t by_pair_width(const FarrarPair &pair, const char *error, Lanes &&lanes,
                           Scalar &&scalar) {
    // with_cell_type maps the pair's width to a cell type C and runs the lambda with it; widths it
    // does not map take the caller's error text instead.
    return with_cell_type(pair.width, error, [&]<class C>() -> std::int64_t {
        // 64-bit pairs skip the SWAR lanes and score the raw channel codes in 64-bit scalar
        // arithmetic. Narrower widths pass a value-initialised C, so the lanes lambda can recover
        // the lane type with decltype.
        if constexpr (sizeof(C) == 8)
            return scalar(pair.query_channels.data(), pair.query_channels.size(),
                          pair.target_channels.data(), pair.target_channels.size());
        else
            return lanes(C{});
    });
}

} // namespace

// The local linear score at the pair's width. Called through the engine table, the closed-form
// shortcut has already been tried before this runs.
std::int64_t swar_sw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap) {
    const auto lanes = [&](auto lane) {
        // The lane state is built afresh on each call from the pair and the three scores, so every
        // score pays its own setup and nothing is kept between calls.
        auto state = swar_build_linear_state<decltype(lane)>(pair, match, mismatch, gap, {});
        return swar_sw_linear_striped_kernel(state);
    };
    const auto scalar = [&](const std::uint8_t *q, std::size_t n, const std::uint8_t *t,
                            std::size_t m) {
        // The 64-bit path takes the same match, mismatch and gap on the channel codes, so both
        // paths score one pair alike.
        return swar_sw_linear_channel_score(q, n, t, m, match, mismatch, gap);
    };
    return by_pair_width(pair, "unsupported Farrar score width", lanes, scalar);
}

namespace {

// The local or the global affine score of a channel pair at its width.
template <bool Global>
std::int64_t affine_farrar_score(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                                 std::int64_t gap_open, std::int64_t gap_extend,
                                 const char *error) {
    // The affine state is built the same way for both modes; only the kernel that reads it
    // differs.
    const auto lanes = [&](auto lane) {
        auto state =
            swar_build_affine_state<decltype(lane)>(pair, match, mismatch, gap_open, gap_extend);
        // Global reads the state whole, while local runs the striped kernel over the state's
        // target row offsets and their count.
        if constexpr (Global)
            return swar_nw_affine_state_score(state);
        else
            return swar_sw_affine_striped_kernel(state, state.target_row_offsets.data(),
                                                 state.target_row_offsets.size());
    };
    const auto scalar = [&](const std::uint8_t *q, std::size_t n, const std::uint8_t *t,
                            std::size_t m) {
        // Both 64-bit kernels share one signature, so the conditional yields a single function
        // pointer, fixed by the template argument.
        const auto kernel = Global ? swar_nw_affine_score64 : swar_sw_affine_score64;
        return kernel(q, n, t, m, match, mismatch, gap_open, gap_extend);
    };
    return by_pair_width(pair, error, lanes, scalar);
}

} // namespace

std::int64_t swar_sw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    // The local instance, with an error text naming the local affine entry.
    return affine_farrar_score<false>(pair, match, mismatch, gap_open, gap_extend,
                                      "unsupported SWAR affine Farrar score width");
}

std::int64_t swar_nw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    // The global instance, with its own error text, so a failure shows which entry rejected the
    // width.
    return affine_farrar_score<true>(pair, match, mismatch, gap_open, gap_extend,
                                     "unsupported SWAR global affine Farrar score width");
}

namespace {

// Linear scores on generic tokens: there is no channel alphabet and no separate 64-bit path, and
// every mapped width runs the row kernel.
template <bool Global>
std::int64_t linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                const void *target, std::size_t target_length, std::int64_t match,
                                std::int64_t mismatch, std::int64_t gap) {
    // Widths that with_cell_type_or cannot map reach the fallback, which raises a runtime error.
    return with_cell_type_or(
        width,
        [&]<class Cell>() {
            using Token = std::make_unsigned_t<Cell>;
            // Tokens are the unsigned type of the cell's size: at 16 bits, query and target are
            // read as uint16 tokens and scored in int16 cells.
            const auto kernel = Global ? swar_nw_linear_row_score<Token, Cell>
                                       : swar_sw_linear_row_score<Token, Cell>;
            // The 64-bit scores are narrowed to Cell by static_cast, so the caller's width must
            // hold them.
            return kernel(static_cast<const Token *>(query), query_length,
                          static_cast<const Token *>(target), target_length,
                          static_cast<Cell>(match), static_cast<Cell>(mismatch),
                          static_cast<Cell>(gap));
        },
        []() -> std::int64_t { raise_runtime_error("unsupported kernel width"); });
}

} // namespace

std::int64_t swar_sw_linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                        const void *target, std::size_t target_length,
                                        std::int64_t match, std::int64_t mismatch,
                                        std::int64_t gap) {
    // Local entry of the engine table's anti-diagonal slot.
    return linear_token_score<false>(width, query, query_length, target, target_length, match,
                                     mismatch, gap);
}

std::int64_t swar_nw_linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                        const void *target, std::size_t target_length,
                                        std::int64_t match, std::int64_t mismatch,
                                        std::int64_t gap) {
    // Global entry of the engine table's anti-diagonal slot, used for every linear global pair.
    return linear_token_score<true>(width, query, query_length, target, target_length, match,
                                    mismatch, gap);
}

} // namespace tarnwick::backend_swar
