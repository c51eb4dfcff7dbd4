// Width switches of the SWAR score engines.
#include "backend_swar/swar_engines.h"

#include <optional>

#include "backend_swar/swar_kernels.h"
#include "backend_swar/swar_scalar_kernels.h"
#include "frame/errors.h"

namespace tarnwick::backend_swar {

namespace {

// The SWAR kernel for the lane type of an 8-, 16- or 32-bit pair (`lanes` gets a value of
// that type), the scalar kernel on the channel codes for a 64-bit one; nothing for others.
template <class Lanes, class Scalar>
std::optional<std::int64_t> by_pair_width(const FarrarPair &pair, Lanes &&lanes,
                                          Scalar &&scalar) {
    switch (pair.width) {
    case 8:
        return lanes(std::int8_t{});
    case 16:
        return lanes(std::int16_t{});
    case 32:
        return lanes(std::int32_t{});
    case 64:
        return scalar(pair.query_channels.data(), pair.query_channels.size(),
                      pair.target_channels.data(), pair.target_channels.size());
    default:
        return std::nullopt;
    }
}

// Calls `run` with a token and a cell value of a generic token width.
template <class Run> std::int64_t with_token_width(unsigned width, Run &&run) {
    switch (width) {
    case 8:
        return run(std::uint8_t{}, std::int8_t{});
    case 16:
        return run(std::uint16_t{}, std::int16_t{});
    case 32:
        return run(std::uint32_t{}, std::int32_t{});
    case 64:
        return run(std::uint64_t{}, std::int64_t{});
    default:
        raise_runtime_error("unsupported kernel width");
    }
}

} // namespace

std::int64_t swar_sw_linear_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap) {
    const auto lanes = [&](auto lane) {
        auto state = swar_build_linear_state<decltype(lane)>(pair, match, mismatch, gap, {});
        return swar_sw_linear_striped_kernel(state);
    };
    const auto scalar = [&](const std::uint8_t *q, std::size_t n, const std::uint8_t *t,
                            std::size_t m) {
        return swar_sw_linear_channel_score(q, n, t, m, match, mismatch, gap);
    };
    if (const auto score = by_pair_width(pair, lanes, scalar))
        return *score;
    raise_runtime_error("unsupported Farrar score width");
}

std::int64_t swar_sw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    const auto lanes = [&](auto lane) {
        auto state =
            swar_build_affine_state<decltype(lane)>(pair, match, mismatch, gap_open, gap_extend);
        return swar_sw_affine_striped_kernel(state, state.target_row_offsets.data(),
                                             state.target_row_offsets.size());
    };
    const auto scalar = [&](const std::uint8_t *q, std::size_t n, const std::uint8_t *t,
                            std::size_t m) {
        return swar_sw_affine_score64(q, n, t, m, match, mismatch, gap_open, gap_extend);
    };
    if (const auto score = by_pair_width(pair, lanes, scalar))
        return *score;
    raise_runtime_error("unsupported SWAR affine Farrar score width");
}

std::int64_t swar_nw_affine_farrar_score(const FarrarPair &pair, std::int64_t match,
                                         std::int64_t mismatch, std::int64_t gap_open,
                                         std::int64_t gap_extend) {
    const auto lanes = [&](auto lane) {
        auto state =
            swar_build_affine_state<decltype(lane)>(pair, match, mismatch, gap_open, gap_extend);
        return swar_nw_affine_state_score(state);
    };
    const auto scalar = [&](const std::uint8_t *q, std::size_t n, const std::uint8_t *t,
                            std::size_t m) {
        return swar_nw_affine_score64(q, n, t, m, match, mismatch, gap_open, gap_extend);
    };
    if (const auto score = by_pair_width(pair, lanes, scalar))
        return *score;
    raise_runtime_error("unsupported SWAR global affine Farrar score width");
}

namespace {

template <bool Global>
std::int64_t linear_token_score(unsigned width, const void *query, std::size_t query_length,
                                const void *target, std::size_t target_length,
                                std::int64_t match, std::int64_t mismatch, std::int64_t gap) {
    return with_token_width(width, [&](auto token, auto cell) {
        using Token = decltype(token);
        using Cell = decltype(cell);
        const auto kernel = Global ? swar_nw_linear_row_score<Token, Cell>
                                   : swar_sw_linear_row_score<Token, Cell>;
        return kernel(static_cast<const Token *>(query), query_length,
                      static_cast<const Token *>(target), target_length, static_cast<Cell>(match),
                      static_cast<Cell>(mismatch), static_cast<Cell>(gap));
    });
}

} // namespace

std::int64_t swar_sw_linear_token_score(unsigned width, const void *query,
                                        std::size_t query_length, const void *target,
                                        std::size_t target_length, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap) {
    return linear_token_score<false>(width, query, query_length, target, target_length, match,
                                     mismatch, gap);
}

std::int64_t swar_nw_linear_token_score(unsigned width, const void *query,
                                        std::size_t query_length, const void *target,
                                        std::size_t target_length, std::int64_t match,
                                        std::int64_t mismatch, std::int64_t gap) {
    return linear_token_score<true>(width, query, query_length, target, target_length, match,
                                    mismatch, gap);
}

} // namespace tarnwick::backend_swar
