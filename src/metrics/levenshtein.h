// Levenshtein distance by the bit-parallel recurrence of Myers and Hyyro, single- and
// multi-word, with the distance cutoff. Include only from baseline-compiled files.
#pragma once

#include <algorithm>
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

// Block-based Levenshtein after Myers, limited to a band: rows (query positions) in blocks of
// 64, columns one target symbol each, and only the blocks whose cells can still lie on a path
// of cost at most `bound` are computed. Block b holds rows 64b + 1 .. 64b + 64 (the last one up
// to row m); score[b] is the cell of its top row. A block advances from the horizontal delta
// entering its bottom row (hin, as the carry bits hp/hn): Xv = Eq | Mv, Eq |= [hin < 0],
// Xh = (((Eq & Pv) + Pv) ^ Pv) | Eq, Ph = Mv | ~(Xh | Pv), Mh = Pv & Xh, both shifted up with
// hin entering bit 0, Pv = Mh | ~(Xv | Ph), Mv = Ph & Xv.
//
// Cells outside the band are treated as larger than they are (a block below the band feeds +1
// upwards, a block entering the band starts with every vertical delta +1), so every computed
// value is at least the true one, and exact on every path of cost at most `bound`. A block
// leaves the band once every cell of it has D + |(m - i) - (n - j)| > bound (the remaining
// rows and columns cost at least their difference), judged from its top cell: D[i][j] is at
// least score - (top - i). A block enters at the top when the cell above the band can still
// lie on such a path (D[top + 1][j] >= D[top][j - 1]).
struct BandedLevenshtein {
    std::uint64_t distance; // exact when `within`
    bool within;            // false: the distance exceeds the bound
    std::size_t columns;    // columns computed before the band emptied (n when within)
};

// Without Banded every block runs every column (for bounds that no block could exceed anyway).
template <bool Banded, class T>
BandedLevenshtein levenshtein_banded(const PatternMatchTable<T> &pm, std::size_t m, const T *target,
                                     std::size_t n, std::uint64_t bound) {
    const std::size_t words = pm.blocks();
    const std::size_t r = m - 64 * (words - 1);
    const std::uint64_t last_mask = r == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << r) - 1;
    const auto top_of = [&](std::size_t b) -> std::int64_t {
        return static_cast<std::int64_t>(b + 1 == words ? m : 64 * (b + 1));
    };
    std::vector<std::uint64_t> state(3 * words);
    std::uint64_t *vp = state.data();
    std::uint64_t *vn = vp + words;
    std::uint64_t *score = vn + words; // top cells, as unsigned two's complement
    const auto start_block = [&](std::size_t b, std::int64_t below) {
        vp[b] = b + 1 == words ? last_mask : ~std::uint64_t{0};
        vn[b] = 0;
        score[b] =
            static_cast<std::uint64_t>(below + top_of(b) - static_cast<std::int64_t>(64 * b));
    };
    const auto k = static_cast<std::int64_t>(bound);
    const auto mi = static_cast<std::int64_t>(m), ni = static_cast<std::int64_t>(n);
    // Smallest D + |(m - i) - (n - j)| the block's cells can have at column j.
    const auto least_total = [&](std::size_t b, std::int64_t j) {
        const std::int64_t low = static_cast<std::int64_t>(64 * b) + 1, top = top_of(b);
        const std::int64_t c = mi - ni + j;
        return static_cast<std::int64_t>(score[b]) - top + (c >= low ? c : 2 * low - c);
    };

    std::size_t first = 0;
    std::size_t last =
        Banded ? std::min(words - 1, static_cast<std::size_t>(bound / 64)) : words - 1;
    for (std::size_t b = 0; b <= last; ++b)
        start_block(b, static_cast<std::int64_t>(64 * b));
    const std::uint64_t top_bit = std::uint64_t{1} << (r - 1);

    for (std::size_t j = 1; j <= n; ++j) {
        const T c = target[j - 1];
        const auto previous_top = static_cast<std::int64_t>(score[last]);
        std::uint64_t hp = 1, hn = 0; // the row below the band steps up by one
        const auto advance = [&](std::size_t b) {
            std::uint64_t eq = pm.get(b, c);
            const std::uint64_t pv = vp[b], mv = vn[b];
            const std::uint64_t xv = eq | mv;
            eq |= hn;
            const std::uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
            std::uint64_t ph = mv | ~(xh | pv);
            std::uint64_t mh = pv & xh;
            const std::uint64_t top = b + 1 == words ? top_bit : std::uint64_t{1} << 63;
            score[b] += static_cast<std::uint64_t>((ph & top) != 0) -
                        static_cast<std::uint64_t>((mh & top) != 0);
            const std::uint64_t hp_out = ph >> 63, hn_out = mh >> 63;
            ph = (ph << 1) | hp;
            mh = (mh << 1) | hn;
            vp[b] = mh | ~(xv | ph);
            vn[b] = ph & xv;
            hp = hp_out;
            hn = hn_out;
        };
        for (std::size_t b = first; b <= last; ++b)
            advance(b);
        if constexpr (!Banded)
            continue;
        const auto ji = static_cast<std::int64_t>(j);
        if (last + 1 < words) {
            const std::int64_t rest = mi - (top_of(last) + 1) - (ni - ji);
            if (previous_top + (rest < 0 ? -rest : rest) <= k) {
                ++last;
                start_block(last, previous_top);
                advance(last);
            }
        }
        while (last > first && least_total(last, ji) > k)
            --last;
        while (first <= last && least_total(first, ji) > k)
            ++first;
        if (first > last)
            return {0, false, j};
    }
    if (last + 1 != words || static_cast<std::int64_t>(score[last]) > k)
        return {0, false, n};
    return {score[last], true, n};
}

// The whole matrix of a byte pair by the installed vector kernel; false when there is none.
bool levenshtein_vector_full(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                             std::size_t n, std::uint64_t &distance);

// Any query length, by bands that widen until they hold the distance: a narrow first band
// settles similar strings cheaply, and when it empties early the distance is estimated from
// how soon, so that unrelated strings go to the full band after one cheap attempt. A band that
// would span most of the blocks is left to the vector kernel, when there is one, as the whole
// matrix. The result is the distance when it is at most the cutoff (-1: none), else cutoff + 1.
template <class T>
std::uint64_t levenshtein_multi_word(const PatternMatchTable<T> &pm, const T *query, std::size_t m,
                                     const T *target, std::size_t n, std::int64_t cutoff) {
    const std::uint64_t full = std::max(m, n);
    const std::uint64_t limit =
        cutoff >= 0 ? std::min<std::uint64_t>(static_cast<std::uint64_t>(cutoff), full) : full;
    std::uint64_t bound = std::min<std::uint64_t>(limit, std::max<std::uint64_t>(128, full / 32));
    if (2 * bound >= limit)
        bound = limit;
    while (true) {
        if constexpr (sizeof(T) == 1) {
            std::uint64_t distance;
            if (2 * bound >= m && levenshtein_vector_full(query, m, target, n, distance))
                return distance <= limit ? distance : limit + 1;
        }
        // A few blocks gain nothing from the band's corners.
        const BandedLevenshtein pass = bound >= full && pm.blocks() <= 4
                                           ? levenshtein_banded<false>(pm, m, target, n, bound)
                                           : levenshtein_banded<true>(pm, m, target, n, bound);
        if (pass.within)
            return pass.distance;
        if (bound == limit)
            return limit + 1;
        // The prefix distance passed the bound after pass.columns of the n columns.
        const std::uint64_t estimate = 2 * bound * n / std::max<std::size_t>(pass.columns, 1);
        bound = 2 * estimate >= limit ? limit : std::max(estimate, 2 * bound);
    }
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
    const auto [q, qm, t, tn] = strip_common_affix(query, m, target, n);
    std::uint64_t d;
    if (qm == 0 || tn == 0) {
        d = qm + tn;
    } else if constexpr (sizeof(T) == 1) {
        d = qm <= 64 ? levenshtein_single_word(q, qm, t, tn, cutoff)
                     : levenshtein_multi_word(PatternMatchTable<T>(q, qm), q, qm, t, tn, cutoff);
    } else {
        ByteRecoding codes;
        if (codes.assign(q, qm, t, tn))
            d = levenshtein_distance(codes.query(), qm, codes.target(), tn, cutoff);
        else
            d = levenshtein_multi_word(PatternMatchTable<T>(q, qm), q, qm, t, tn, cutoff);
    }
    if (cutoff >= 0 && d > static_cast<std::uint64_t>(cutoff))
        return static_cast<std::uint64_t>(cutoff) + 1;
    return d;
}

} // namespace tarnwick
