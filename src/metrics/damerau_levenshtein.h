// Restricted Damerau-Levenshtein (optimal string alignment) distance of one query and one target.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "metrics/alphabet_remap.h"
#include "metrics/pattern_match_table.h"
#include "metrics/single_word_match.h"
#include "metrics/token_types.h"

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

// Any m >= 1: the single-word recurrence over blocks of 64 query positions, chained within a
// column by the horizontal deltas leaving each block's top (as bit 0 of the next block's X and
// of its shifted HP/HN, after Myers) and by the bit the transposition term shifts across the
// boundary, (~D0' & PM) of the block below. State per block: VP, VN, and D0 and PM of the
// previous column.
template <class T>
std::uint64_t damerau_levenshtein_multi_word(const PatternMatchTable<T> &table, std::size_t m,
                                             const T *target, std::size_t n) {
    const std::size_t words = table.blocks();
    const std::size_t r = m - 64 * (words - 1);
    std::vector<std::uint64_t> state(4 * words, 0);
    std::uint64_t *vp = state.data();
    std::uint64_t *vn = vp + words;
    std::uint64_t *d0_prev = vn + words;
    std::uint64_t *pm_prev = d0_prev + words;
    for (std::size_t w = 0; w < words; ++w)
        vp[w] = ~std::uint64_t{0};
    if (r < 64)
        vp[words - 1] = (std::uint64_t{1} << r) - 1;
    const std::uint64_t top = std::uint64_t{1} << (r - 1);
    std::uint64_t score = m;
    for (std::size_t j = 0; j < n; ++j) {
        const T c = target[j];
        std::uint64_t hp_carry = 1, hn_carry = 0, tr_carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t pm = table.get(w, c);
            const std::uint64_t swapped = ~d0_prev[w] & pm;
            const std::uint64_t tr = ((swapped << 1) | tr_carry) & pm_prev[w];
            tr_carry = swapped >> 63;
            const std::uint64_t x = pm | hn_carry;
            const std::uint64_t d0 = (((x & vp[w]) + vp[w]) ^ vp[w]) | x | vn[w] | tr;
            std::uint64_t hp = vn[w] | ~(d0 | vp[w]);
            std::uint64_t hn = vp[w] & d0;
            if (w + 1 == words)
                score += ((hp & top) != 0) - static_cast<std::uint64_t>((hn & top) != 0);
            const std::uint64_t hp_out = hp >> 63, hn_out = hn >> 63;
            hp = (hp << 1) | hp_carry;
            hn = (hn << 1) | hn_carry;
            hp_carry = hp_out;
            hn_carry = hn_out;
            vp[w] = hn | ~(d0 | hp);
            vn[w] = hp & d0;
            d0_prev[w] = d0;
            pm_prev[w] = pm;
        }
    }
    return score;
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
    if constexpr (sizeof(T) != 1) {
        // Up to 255 distinct query symbols become byte codes and the dense byte table.
        ByteRecoding codes;
        if (codes.assign(query, m, target, n))
            return damerau_levenshtein_same_width(codes.query(), m, codes.target(), n);
    }
    return damerau_levenshtein_multi_word(PatternMatchTable<T>(query, m), m, target, n);
}

#define TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES(EXTERN, T)                                          \
    EXTERN template std::uint64_t damerau_levenshtein_single_word<T>(const T *, std::size_t,       \
                                                                     const T *, std::size_t);      \
    EXTERN template std::uint64_t damerau_levenshtein_same_width<T>(const T *, std::size_t,        \
                                                                    const T *, std::size_t);
TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_DAMERAU_LEVENSHTEIN_INSTANCES, extern)

} // namespace tarnwick
