// Restricted Damerau-Levenshtein (optimal string alignment) distance of one query and one target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "metrics/single_word_match.h"

namespace tarnwick {

// Hyyrö's bit-parallel recurrence with the transposition term, for 1 <= m <= 64.
template <class T>
std::uint64_t damerau_levenshtein_single_word(const T *query, std::size_t m, const T *target,
                                              std::size_t n) {
    const SingleWordMatchTable<T> table(query, m);
    std::uint64_t vp = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    std::uint64_t vn = 0;
    std::uint64_t d0_prev = 0;
    std::uint64_t pm_prev = 0;
    std::uint64_t score = m;
    const std::uint64_t top = std::uint64_t{1} << (m - 1);
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t pm = table.get(target[j]);
        // A match of query[i] here and of query[i - 1] one column back, where the diagonal
        // did not already step down, is a transposition of target[j - 1], target[j].
        const std::uint64_t tr = ((~d0_prev & pm) << 1) & pm_prev;
        const std::uint64_t d0 = (((pm & vp) + vp) ^ vp) | pm | vn | tr;
        const std::uint64_t hp = vn | ~(d0 | vp);
        const std::uint64_t hn = vp & d0;
        if (hp & top)
            ++score;
        else if (hn & top)
            --score;
        const std::uint64_t hp_shifted = (hp << 1) | 1;
        vp = (hn << 1) | ~(d0 | hp_shifted);
        vn = d0 & hp_shifted;
        d0_prev = d0;
        pm_prev = pm;
    }
    return score;
}

// Three-row dynamic programme over target rows and query columns, for any m >= 1, n >= 1.
template <class T>
std::uint64_t damerau_levenshtein_rows(const T *query, std::size_t m, const T *target,
                                       std::size_t n) {
    std::vector<std::uint64_t> cells(3 * (m + 1));
    std::uint64_t *before = cells.data();       // row i - 2
    std::uint64_t *above = before + (m + 1);    // row i - 1
    std::uint64_t *current = above + (m + 1);   // row i
    for (std::size_t j = 0; j <= m; ++j)
        above[j] = j;
    for (std::size_t i = 1; i <= n; ++i) {
        const T t = target[i - 1];
        current[0] = i;
        for (std::size_t j = 1; j <= m; ++j) {
            std::uint64_t cell = std::min(above[j], current[j - 1]) + 1;
            cell = std::min(cell, above[j - 1] + (query[j - 1] != t ? 1 : 0));
            if (j > 1 && i > 1 && query[j - 1] == target[i - 2] && t == query[j - 2])
                cell = std::min(cell, before[j - 2] + 1);
            current[j] = cell;
        }
        std::uint64_t *freed = before;
        before = above;
        above = current;
        current = freed;
    }
    return above[m];
}

// Restricted Damerau-Levenshtein distance: an empty side gives the other side's length, a query
// of at most 64 symbols runs the bit-parallel form, a longer one the three-row programme.
template <class T>
std::uint64_t damerau_levenshtein_same_width(const T *query, std::size_t m, const T *target,
                                             std::size_t n) {
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    if (m <= 64)
        return damerau_levenshtein_single_word(query, m, target, n);
    return damerau_levenshtein_rows(query, m, target, n);
}

#define TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(EXTERN, T)                                          \
    EXTERN template std::uint64_t damerau_levenshtein_single_word<T>(const T *, std::size_t,       \
                                                                     const T *, std::size_t);      \
    EXTERN template std::uint64_t damerau_levenshtein_rows<T>(const T *, std::size_t, const T *,   \
                                                              std::size_t);                        \
    EXTERN template std::uint64_t damerau_levenshtein_same_width<T>(const T *, std::size_t,        \
                                                                    const T *, std::size_t);
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint8_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint16_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint32_t)
TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint64_t)

} // namespace tarnwick
