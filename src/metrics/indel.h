// Indel distance m + n - 2 LCS, with the bit-parallel LCS length of Hyyro (one word) and of
// Allison and Dix (any number of words). Include only from baseline-compiled files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <immintrin.h>

#include "metrics/alphabet_remap.h"
#include "metrics/pattern_match_table.h"

namespace tarnwick {

// Byte query of 1 to 64 symbols. V keeps a bit per query position not yet in the common
// subsequence: U = V & PM[c]; V = (V + U) | (V - U).
inline std::uint64_t indel_single_word(const std::uint8_t *query, std::size_t m,
                                       const std::uint8_t *target, std::size_t n) {
    if (n == 0)
        return m;
    const ByteMatchWords pm(query, m);
    const std::uint64_t mask = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    std::uint64_t v = mask;
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t u = v & pm[target[j]];
        v = ((v + u) | (v - u)) & mask;
    }
    return n + 2 * static_cast<std::uint64_t>(__builtin_popcountll(v)) - m;
}

// S keeps a bit per query position matched so far, S <- X & ~(X - ((S << 1) | 1)) with
// X = S | PM[c], the shift and the subtraction chained across words.
template <class T>
std::uint64_t bit_parallel_lcs_length(const T *query, std::size_t m, const T *target,
                                      std::size_t n) {
    if (m == 0 || n == 0)
        return 0;
    const PatternMatchTable<T> pm(query, m);
    const std::size_t words = pm.blocks();
    std::vector<std::uint64_t> s(words, 0);
    for (std::size_t j = 0; j < n; ++j) {
        const T c = target[j];
        std::uint64_t shift_carry = 1, borrow = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t old = s[w];
            const std::uint64_t x = old | pm.get(w, c);
            const std::uint64_t y = (old << 1) | shift_carry;
            shift_carry = old >> 63;
            const std::uint64_t d1 = x - y;
            const std::uint64_t d2 = d1 - borrow;
            borrow = (x < y) | (d1 < borrow);
            s[w] = x & ~d2;
        }
    }
    std::uint64_t length = 0;
    for (std::uint64_t w : s)
        length += static_cast<std::uint64_t>(__builtin_popcountll(w));
    return length;
}

// LCS length in a diagonal band, for pairs whose Indel distance may be at most `bound`: such
// an alignment keeps every cell (i, j) at |d| + |(m - n) - d| <= bound, d = i - j, so each
// column updates only the blocks of V (Hyyro: U = V & PM, V = (V + U) | (V - U), the addition
// carried across blocks from the flags) that meet rows j + d_low .. j + d_high. Blocks below the
// band keep their bits and pass no carry, blocks above it are untouched: as if their rows
// matched nothing there, which can only shorten the subsequence. So the result never exceeds
// the LCS and equals it whenever the distance is within the bound. Every eighth of the
// columns the pass gives up (returns nothing) once even a match in every remaining column
// would leave the distance above the bound: L[m][j] + (n - j) caps the final length.
template <class T>
std::optional<std::uint64_t> lcs_in_band(const PatternMatchTable<T> &pm, std::size_t m,
                                         const T *target, std::size_t n, std::uint64_t bound) {
    const std::size_t words = pm.blocks();
    std::vector<std::uint64_t> v(words, ~std::uint64_t{0});
    const auto difference = static_cast<std::int64_t>(m) - static_cast<std::int64_t>(n);
    const std::int64_t spare =
        (static_cast<std::int64_t>(bound) - (difference < 0 ? -difference : difference)) / 2;
    const std::int64_t d_low = std::min<std::int64_t>(0, difference) - spare;
    const std::int64_t d_high = std::max<std::int64_t>(0, difference) + spare;
    const auto last_word = static_cast<std::int64_t>(words) - 1;
    const std::size_t r = m - 64 * (words - 1);
    const auto common = [&] {
        std::uint64_t unmatched = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t mask =
                w + 1 < words || r == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << r) - 1;
            unmatched += static_cast<std::uint64_t>(__builtin_popcountll(v[w] & mask));
        }
        return m - unmatched;
    };
    const std::size_t checkpoint = std::max<std::size_t>(n / 8, 1);
    for (std::size_t j = 1; j <= n; ++j) {
        if (j % checkpoint == 0 && m + n > bound + 2 * (common() + (n - j + 1)))
            return std::nullopt;
        const auto ji = static_cast<std::int64_t>(j);
        // Rows i (1-based) of the band; row i is bit i - 1.
        const std::int64_t low = std::max<std::int64_t>(0, (ji + d_low - 1) / 64);
        const std::int64_t high =
            std::min(last_word, std::max<std::int64_t>(0, ji + d_high - 1) / 64);
        const T c = target[j - 1];
        unsigned char carry = 0;
        for (std::int64_t w = low; w <= high; ++w) {
            const std::uint64_t x = v[static_cast<std::size_t>(w)];
            const std::uint64_t u = x & pm.get(static_cast<std::size_t>(w), c);
            unsigned long long sum;
            carry = _addcarry_u64(carry, x, u, &sum);
            v[static_cast<std::size_t>(w)] = sum | (x - u);
        }
    }
    return common();
}

// Indel distance of a query over 64 symbols: a narrow band first; its result bounds the
// distance from above, so a second band that wide is exact, unless it would span most of
// the blocks, where the unbanded form costs less.
template <class T>
std::uint64_t indel_multi_word(const T *query, std::size_t m, const T *target, std::size_t n) {
    const std::uint64_t full = m + n;
    const std::uint64_t difference = m > n ? m - n : n - m;
    const std::uint64_t first = difference + 2 * std::max<std::uint64_t>(64, std::max(m, n) / 32);
    const auto wide = [&](std::uint64_t bound) { return (bound - difference) / 2 >= m / 4; };
    if (first < full && !wide(first)) {
        const PatternMatchTable<T> pm(query, m);
        if (const auto lcs = lcs_in_band(pm, m, target, n, first)) {
            const std::uint64_t banded = full - 2 * *lcs;
            if (banded <= first)
                return banded;
            // A band as wide as this upper bound cannot give up.
            if (!wide(banded))
                return full - 2 * *lcs_in_band(pm, m, target, n, banded);
        }
    }
    return full - 2 * bit_parallel_lcs_length(query, m, target, n);
}

template <class T>
std::uint64_t indel_distance(const T *query, std::size_t m, const T *target, std::size_t n) {
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    // A common prefix and suffix belong to every longest common subsequence.
    const auto [q, qm, t, tn] = strip_common_affix(query, m, target, n);
    if (qm == 0 || tn == 0)
        return qm + tn;
    if constexpr (sizeof(T) == 1) {
        if (qm <= 64)
            return indel_single_word(q, qm, t, tn);
    } else {
        ByteRecoding codes;
        if (codes.assign(q, qm, t, tn))
            return indel_distance(codes.query(), qm, codes.target(), tn);
    }
    return indel_multi_word(q, qm, t, tn);
}

} // namespace tarnwick
