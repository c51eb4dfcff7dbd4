// Score rows of the global linear recurrence over channel views: one query row at a time, or
// several rows skewed so that the cells of one step are independent.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cigar/linear_space_cigar.h"

namespace tarnwick::linear_rows {

// The view's codes in its own order: its own storage when forward, else a reversed copy.
inline const std::uint8_t *contiguous(ChannelView view, std::vector<std::uint8_t> &scratch) {
    if (!view.reversed)
        return view.channels + view.begin;
    scratch.resize(view.size());
    for (std::uint64_t k = 0; k < view.size(); ++k)
        scratch[k] = view[k];
    return scratch.data();
}

template <class C> C add(C a, C b) { return static_cast<C>(a + b); }

// One query row over the in-place row h (H of the row above on entry, this row's on exit).
template <class C>
void advance_row(std::uint8_t code, const std::uint8_t *t, std::uint64_t n, C match, C mismatch,
                 C gap, C border, C *h) {
    C diagonal = h[0];
    C left = border;
    h[0] = border;
    for (std::uint64_t j = 1; j <= n; ++j) {
        const C up = h[j];
        const C value = std::max(
            {add(diagonal, code == t[j - 1] ? match : mismatch), add(up, gap), add(left, gap)});
        diagonal = up;
        h[j] = value;
        left = value;
    }
}

// K query rows at once, skewed by one column per row, so that the K cells of one step are
// independent: row r computes column s - r at step s from the cell row r - 1 computed at step
// s - 1 (its up) and the up it used itself one step before (its diagonal).
template <class C, int K>
void advance_rows(const std::uint8_t *codes, const std::uint8_t *t, std::uint64_t n, C match,
                  C mismatch, C gap, C border, C *h) {
    C last[K], diagonal[K];
    diagonal[0] = h[0];
    for (int r = 0; r < K; ++r) {
        last[r] = border;
        border = add(border, gap);
        if (r > 0)
            diagonal[r] = last[r - 1];
    }
    const C bottom_border = last[K - 1];
    const auto cell = [&](int r, std::uint64_t s) {
        const std::uint64_t column = s - static_cast<std::uint64_t>(r);
        const C up = r == 0 ? h[column] : last[r - 1];
        const C value = std::max({add(diagonal[r], codes[r] == t[column - 1] ? match : mismatch),
                                  add(up, gap), add(last[r], gap)});
        diagonal[r] = up;
        last[r] = value;
        if (r == K - 1)
            h[column] = value;
    };
    // Rows are taken bottom up within a step, so last[r - 1] still holds the step before.
    const std::uint64_t steps = n + K - 1;
    std::uint64_t s = 1;
    for (; s < K && s <= steps; ++s)
        for (int r = K - 1; r >= 0; --r)
            if (s > static_cast<std::uint64_t>(r) && s - r <= n)
                cell(r, s);
    for (; s <= n; ++s)
        for (int r = K - 1; r >= 0; --r)
            cell(r, s);
    for (; s <= steps; ++s)
        for (int r = K - 1; r >= 0; --r)
            if (s - r <= n && s > static_cast<std::uint64_t>(r))
                cell(r, s);
    h[0] = bottom_border;
}

} // namespace tarnwick::linear_rows
