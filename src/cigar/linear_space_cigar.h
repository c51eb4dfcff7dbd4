// Global CIGAR under linear gaps in bounded memory: one direction matrix for pairs of up to
// 0xFFFFFF cells, above that a divide and conquer that halves the query and cuts the target
// where a forward and a backward score row meet best.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/cell_width.h"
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

// Appends the operations of views that need no split (an empty side, or a leaf: one query
// symbol or at most leaf_cells cells, which `leaf` aligns) and returns true; false when the
// views must be split.
template <class Leaf>
bool linear_space_unsplit(ChannelView query, ChannelView target, std::string &operations,
                          Leaf &&leaf) {
    const std::uint64_t m = query.size(), n = target.size();
    std::uint64_t cells;
    if (m == 0)
        operations.append(n, 'I');
    else if (n == 0)
        operations.append(m, 'D');
    else if (m == 1 || (!__builtin_mul_overflow(m, n, &cells) && cells <= leaf_cells))
        leaf();
    else
        return false;
    return true;
}

// Where the divide and conquer cuts the target: the column, and the optima of the upper half
// of the query against the target's first `column` symbols and of the lower half against
// the rest.
template <class C> struct LinearSplit {
    std::uint64_t column = 0;
    C upper = 0;
    C lower = 0;
};

// The smallest column j of first .. last with the best sum of forward[j - forward_first]
// (the upper half against the first j target symbols) and backward[n - j - backward_first]
// (the lower half against the last n - j); sums in the cell type.
template <class C>
LinearSplit<C> first_best_split(const std::vector<C> &forward, std::uint64_t forward_first,
                                const std::vector<C> &backward, std::uint64_t backward_first,
                                std::uint64_t first, std::uint64_t last, std::uint64_t n) {
    const auto sum = [&](std::uint64_t j) {
        return static_cast<C>(forward[j - forward_first] + backward[n - j - backward_first]);
    };
    std::uint64_t split = first;
    C best = sum(first);
    for (std::uint64_t j = first + 1; j <= last; ++j) {
        const C s = sum(j);
        if (s > best) {
            best = s;
            split = j;
        }
    }
    return {split, forward[split - forward_first], backward[n - split - backward_first]};
}

// The split from two whole scalar rows.
template <class C>
LinearSplit<C> linear_space_split(ChannelView upper, ChannelView lower, ChannelView target, C match,
                                  C mismatch, C gap);

struct BandedLinearEngines;

// The instance of the pair's width, on the backend's banded fills where it has them (the
// same text); another width raises RuntimeError "unsupported profile traceback width".
std::string nw_linear_space_cigar(const FarrarPair &pair, std::int64_t match, std::int64_t mismatch,
                                  std::int64_t gap, const BandedLinearEngines *banded);

#define TARNWICK_LINEAR_SPACE(EXTERN, C)                                                           \
    EXTERN template std::string nw_linear_space_cigar<C>(                                          \
        const std::uint8_t *, std::size_t, const std::uint8_t *, std::size_t, C, C, C);            \
    EXTERN template void linear_space_cigar_recurse<C>(ChannelView, ChannelView, C, C, C,          \
                                                       std::string &);                             \
    EXTERN template void global_linear_last_row<C>(ChannelView, ChannelView, C, C, C,              \
                                                   std::vector<C> &);                              \
    EXTERN template std::string global_linear_block_ops<C>(ChannelView, ChannelView, C, C, C);     \
    EXTERN template LinearSplit<C> linear_space_split<C>(ChannelView, ChannelView, ChannelView, C, \
                                                         C, C);
TARNWICK_FOR_EACH_CELL_TYPE(TARNWICK_LINEAR_SPACE, extern)

} // namespace tarnwick
