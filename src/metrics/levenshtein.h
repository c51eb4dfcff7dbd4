// Levenshtein distance by the bit-parallel recurrence of Myers and Hyyro, single- and
// multi-word, with the distance cutoff. Include only from baseline-compiled files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "metrics/alphabet_remap.h"
#include "metrics/pattern_match_table.h"

namespace tarnwick {

// The pass may stop once the score cannot fall back to the cutoff: it drops by at most one
// per remaining target symbol. A cutoff of -1 means none.
inline bool exceeds_cutoff(std::int64_t cutoff, std::size_t remaining, std::uint64_t score) {
    return cutoff >= 0 && static_cast<std::uint64_t>(cutoff) + remaining < score;
}

// Byte query of 1 to 64 symbols: one word of vertical deltas per target symbol.
inline std::uint64_t levenshtein_single_word(const std::uint8_t *query, std::size_t m,
                                             const std::uint8_t *target, std::size_t n,
                                             std::int64_t cutoff) {
    const ByteMatchWords pm(query, m);
    std::uint64_t vp = m == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << m) - 1;
    std::uint64_t vn = 0;
    std::uint64_t score = m;
    const std::uint64_t top = std::uint64_t{1} << (m - 1);
    for (std::size_t j = 0; j < n; ++j) {
        const std::uint64_t x = pm[target[j]] | vn;
        const std::uint64_t d0 = (((x & vp) + vp) ^ vp) | x;
        const std::uint64_t hn = vp & d0;
        const std::uint64_t hp = vn | ~(d0 | vp);
        score += (hp & top) ? 1 : 0;
        score -= (hn & top) ? 1 : 0;
        const std::uint64_t hp1 = (hp << 1) | 1;
        const std::uint64_t hn1 = hn << 1;
        vp = hn1 | ~(d0 | hp1);
        vn = d0 & hp1;
        if (exceeds_cutoff(cutoff, n - 1 - j, score))
            return static_cast<std::uint64_t>(cutoff) + 1;
    }
    return score;
}

// Any query length: the words of one target column are chained by the addition carry and
// the carries of the shifted horizontal deltas.
template <class T>
std::uint64_t levenshtein_multi_word(const PatternMatchTable<T> &pm, std::size_t m,
                                     const T *target, std::size_t n, std::int64_t cutoff) {
    const std::size_t words = pm.blocks();
    const std::size_t r = m - 64 * (words - 1);
    std::vector<std::uint64_t> state(2 * words);
    std::uint64_t *vp = state.data();
    std::uint64_t *vn = vp + words;
    for (std::size_t w = 0; w < words; ++w)
        vp[w] = ~std::uint64_t{0};
    if (r < 64)
        vp[words - 1] = (std::uint64_t{1} << r) - 1;
    const std::uint64_t top = std::uint64_t{1} << (r - 1);
    std::uint64_t score = m;
    for (std::size_t j = 0; j < n; ++j) {
        const T c = target[j];
        std::uint64_t add_carry = 0, hp_carry = 1, hn_carry = 0;
        std::uint64_t hp = 0, hn = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t x = pm.get(w, c) | vn[w];
            const std::uint64_t a = x & vp[w];
            const std::uint64_t s1 = a + vp[w];
            const std::uint64_t s2 = s1 + add_carry;
            add_carry = (s1 < a) | (s2 < s1);
            const std::uint64_t d0 = (s2 ^ vp[w]) | x;
            hn = vp[w] & d0;
            hp = vn[w] | ~(d0 | vp[w]);
            const std::uint64_t hp1 = (hp << 1) | hp_carry;
            hp_carry = hp >> 63;
            const std::uint64_t hn1 = (hn << 1) | hn_carry;
            hn_carry = hn >> 63;
            vn[w] = d0 & hp1;
            vp[w] = hn1 | ~(d0 | hp1);
        }
        score += (hp & top) ? 1 : 0;
        score -= (hn & top) ? 1 : 0;
        if (exceeds_cutoff(cutoff, n - 1 - j, score))
            return static_cast<std::uint64_t>(cutoff) + 1;
    }
    return score;
}

// An empty side gives the other's length uncapped. Otherwise the result is the distance
// when it is at most the cutoff and cutoff + 1 when it is larger; a common prefix and
// suffix cost nothing, so they are stripped before the recurrence runs.
template <class T>
std::uint64_t levenshtein_distance(const T *query, std::size_t m, const T *target, std::size_t n,
                                   std::int64_t cutoff) {
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    const CommonAffix<T> affix = common_affix(query, m, target, n);
    const std::size_t trim = affix.prefix + affix.suffix;
    const T *q = query + affix.prefix;
    const T *t = target + affix.prefix;
    const std::size_t qm = m - trim, tn = n - trim;
    std::uint64_t d;
    if (qm == 0 || tn == 0) {
        d = qm + tn;
    } else if constexpr (sizeof(T) == 1) {
        d = qm <= 64 ? levenshtein_single_word(q, qm, t, tn, cutoff)
                     : levenshtein_multi_word(PatternMatchTable<T>(q, qm), qm, t, tn, cutoff);
    } else {
        ByteRecoding codes;
        if (codes.assign(q, qm, t, tn))
            d = levenshtein_distance(codes.query(), qm, codes.target(), tn, cutoff);
        else
            d = levenshtein_multi_word(PatternMatchTable<T>(q, qm), qm, t, tn, cutoff);
    }
    if (cutoff >= 0 && d > static_cast<std::uint64_t>(cutoff))
        return static_cast<std::uint64_t>(cutoff) + 1;
    return d;
}

} // namespace tarnwick
