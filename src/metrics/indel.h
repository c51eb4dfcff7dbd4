// Indel distance m + n - 2 LCS, with the bit-parallel LCS length of Hyyro (one word) and of
// Allison and Dix (any number of words). Include only from baseline-compiled files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

template <class T>
std::uint64_t indel_distance(const T *query, std::size_t m, const T *target, std::size_t n) {
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    // A common prefix and suffix belong to every longest common subsequence.
    const CommonAffix<T> affix = common_affix(query, m, target, n);
    const std::size_t trim = affix.prefix + affix.suffix;
    const std::size_t qm = m - trim, tn = n - trim;
    if (qm == 0 || tn == 0)
        return qm + tn;
    const T *q = query + affix.prefix;
    const T *t = target + affix.prefix;
    if constexpr (sizeof(T) == 1) {
        if (qm <= 64)
            return indel_single_word(q, qm, t, tn);
    } else {
        ByteRecoding codes;
        if (codes.assign(q, qm, t, tn))
            return indel_distance(codes.query(), qm, codes.target(), tn);
    }
    return qm + tn - 2 * bit_parallel_lcs_length(q, qm, t, tn);
}

} // namespace tarnwick
