// Global CIGAR under linear gaps in bounded memory: one direction matrix for pairs of up to
// 0xFFFFFF cells, above that a divide and conquer that halves the query and cuts the target
// where a forward and a backward score row meet best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/channel_codes.h"

namespace tarnwick {

// A window [begin, end) on a channel array, read back to front when reversed.
struct ChannelView {
    const std::uint8_t *channels = nullptr;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    bool reversed = false;

    std::uint64_t size() const { return end - begin; }
    std::uint8_t operator[](std::uint64_t k) const {
        return reversed ? channels[end - 1 - k] : channels[begin + k];
    }
    ChannelView reverse() const { return {channels, begin, end, !reversed}; }
    // The first k elements and the elements from k on, in the view's own order.
    ChannelView first(std::uint64_t k) const {
        return reversed ? ChannelView{channels, end - k, end, true}
                        : ChannelView{channels, begin, begin + k, false};
    }
    ChannelView from(std::uint64_t k) const {
        return reversed ? ChannelView{channels, begin, end - k, true}
                        : ChannelView{channels, begin + k, end, false};
    }
};

// Pairs of up to this many cells take one direction matrix; views of up to leaf_cells cells
// (or of one query symbol) are the leaves of the divide and conquer.
inline constexpr std::uint64_t full_matrix_cells = 0xFFFFFF;
inline constexpr std::uint64_t leaf_cells = 4096;

// One instance per signed cell type C; the callers pass gap <= 0.
template <class C>
std::string nw_linear_space_cigar(const std::uint8_t *query, std::size_t m,
                                  const std::uint8_t *target, std::size_t n, C match, C mismatch,
                                  C gap);
// Appends the operations of an optimal global alignment of the two views, element 0 first.
template <class C>
void linear_space_cigar_recurse(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                                std::string &operations);
// row = H(|query|, j) for j = 0 .. |target|.
template <class C>
void global_linear_last_row(ChannelView query, ChannelView target, C match, C mismatch, C gap,
                            std::vector<C> &row);
template <class C>
std::string global_linear_block_ops(ChannelView query, ChannelView target, C match, C mismatch,
                                    C gap);

struct BandedLinearEngines;

// The instance of the pair's width, on the backend's banded fills where it has them (the
// same text); another width raises RuntimeError "unsupported profile traceback width".
std::string nw_linear_space_cigar(const FarrarPair &pair, std::int64_t match,
                                  std::int64_t mismatch, std::int64_t gap,
                                  const BandedLinearEngines *banded);

#define TARNWICK_LINEAR_SPACE(EXTERN, C)                                                          \
    EXTERN template std::string nw_linear_space_cigar<C>(const std::uint8_t *, std::size_t,       \
                                                         const std::uint8_t *, std::size_t, C, C, \
                                                         C);                                      \
    EXTERN template void linear_space_cigar_recurse<C>(ChannelView, ChannelView, C, C, C,         \
                                                       std::string &);                            \
    EXTERN template void global_linear_last_row<C>(ChannelView, ChannelView, C, C, C,             \
                                                   std::vector<C> &);                             \
    EXTERN template std::string global_linear_block_ops<C>(ChannelView, ChannelView, C, C, C);
#define TARNWICK_EXTERN extern
TARNWICK_LINEAR_SPACE(TARNWICK_EXTERN, std::int8_t)
TARNWICK_LINEAR_SPACE(TARNWICK_EXTERN, std::int16_t)
TARNWICK_LINEAR_SPACE(TARNWICK_EXTERN, std::int32_t)
TARNWICK_LINEAR_SPACE(TARNWICK_EXTERN, std::int64_t)
#undef TARNWICK_EXTERN

} // namespace tarnwick
