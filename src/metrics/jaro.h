// Jaro similarity, the common prefix of Jaro-Winkler and the Jaro-Winkler rule.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "metrics/alphabet_remap.h"
#include "metrics/token_types.h"

namespace tarnwick {

// Half-width of the match window: query position i and target position j may match when
// |i - j| <= jaro_match_window(m, n), which is max(m, n) div 2 - 1 and 0 up to max(m, n) = 3.
std::size_t jaro_match_window(std::size_t m, std::size_t n);

// ((c / m + c / n) + (c - t) / c) / 3 for c >= 1 matches and t half-transpositions.
double jaro_from_matches(std::uint64_t c, std::uint64_t t, std::size_t m, std::size_t n);

// Short byte core for m, n <= 64: target-major assignment on match words, each target position
// taking the lowest free query position of its window.
double jaro_bit_parallel(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                         std::size_t n);

// The Jaro value of two byte strings read in place: the bit-parallel core when both fit one word,
// the flag core otherwise.
double jaro_bytes(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                  std::size_t n);

// Whether the prefix bonus applies: it does unless prefix_threshold > jaro (so a NaN on either
// side applies it).
bool jaro_winkler_applies_prefix(double jaro, double prefix_threshold);

// ((prefix_length * prefix_weight) * (1 - jaro)) + jaro, not clamped.
double jaro_winkler_boost(double jaro, std::uint64_t prefix_length, double prefix_weight);

// The value from the matched positions: the k-th matched query symbol pairs with the k-th
// matched target symbol, t is half the pairs that differ.
template <class Q, class T>
double jaro_from_flags(const Q *query, std::size_t m, const T *target, std::size_t n,
                       const std::uint8_t *query_matched, const std::uint8_t *target_matched,
                       std::uint64_t c) {
    if (c == 0)
        return 0.0;
    std::uint64_t differing = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < m; ++i) {
        if (!query_matched[i])
            continue;
        while (!target_matched[j])
            ++j;
        differing += query[i] != target[j] ? 1 : 0;
        ++j;
    }
    return jaro_from_matches(c, differing / 2, m, n);
}

// Longest sides the window scan takes.
inline constexpr std::size_t jaro_scan_max_length = 128;

// Query-major assignment on symbol ids (every id below `alphabet`; a query id of `alphabet` or
// more matches nothing): each query position, in order, takes the first free target position
// of its window holding its symbol. The target's positions are grouped by symbol, ascending,
// with a cursor per group. The window's low edge only rises, and a group is only ever taken
// from at its cursor, so every position before the cursor is out of reach or taken and every
// one from it on is free: the first free position of the window is the first position at or
// after the cursor that is not below the low edge. Linear in m + n instead of m times the
// window.
template <class Id>
double jaro_similarity_ids(const Id *query, std::size_t m, const Id *target, std::size_t n,
                           std::size_t alphabet) {
    const std::size_t window = jaro_match_window(m, n);
    std::vector<std::size_t> group(alphabet + 1, 0);
    for (std::size_t j = 0; j < n; ++j)
        ++group[target[j] + 1];
    for (std::size_t a = 0; a < alphabet; ++a)
        group[a + 1] += group[a];
    std::vector<std::size_t> positions(n);
    std::vector<std::size_t> cursor(group.begin(), group.end() - 1);
    for (std::size_t j = 0; j < n; ++j)
        positions[cursor[target[j]]++] = j;
    std::copy(group.begin(), group.end() - 1, cursor.begin());
    std::vector<std::uint8_t> flags(m + n, 0);
    std::uint8_t *query_matched = flags.data();
    std::uint8_t *target_matched = query_matched + m;
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t symbol = query[i];
        if (symbol >= alphabet)
            continue;
        const std::size_t lo = i > window ? i - window : 0;
        const std::size_t hi = std::min(n - 1, i + window);
        std::size_t k = cursor[symbol];
        const std::size_t end = group[symbol + 1];
        while (k < end && positions[k] < lo)
            ++k;
        if (k < end && positions[k] <= hi) {
            target_matched[positions[k]] = 1;
            query_matched[i] = 1;
            ++c;
            ++k;
        }
        cursor[symbol] = k;
    }
    return jaro_from_flags(query, m, target, n, query_matched, target_matched, c);
}

// The same assignment by scanning each query position's window for the first free equal
// target position, one flag byte per position: no tables, so the cheaper form for short pairs.
template <class T>
double jaro_window_scan(const T *query, std::size_t m, const T *target, std::size_t n) {
    const std::size_t window = jaro_match_window(m, n);
    std::uint8_t flags[2 * jaro_scan_max_length] = {};
    std::uint8_t *query_matched = flags;
    std::uint8_t *target_matched = flags + m;
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const std::size_t lo = i > window ? i - window : 0;
        const std::size_t hi = std::min(n - 1, i + window);
        for (std::size_t j = lo; j <= hi; ++j) {
            if (!target_matched[j] && target[j] == query[i]) {
                target_matched[j] = 1;
                query_matched[i] = 1;
                ++c;
                break;
            }
        }
    }
    return jaro_from_flags(query, m, target, n, query_matched, target_matched, c);
}

// General core at any token width: the window scan for short pairs; otherwise bytes are their
// own ids, wider tokens become byte codes when the query holds at most 255 distinct symbols,
// else dense ids of the target's symbols.
template <class T>
double jaro_similarity_flags(const T *query, std::size_t m, const T *target, std::size_t n) {
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    if (m <= jaro_scan_max_length && n <= jaro_scan_max_length)
        return jaro_window_scan(query, m, target, n);
    if constexpr (sizeof(T) == 1) {
        return jaro_similarity_ids(query, m, target, n, 256);
    } else {
        ByteRecoding codes;
        if (codes.assign(query, m, target, n))
            return jaro_similarity_ids(codes.query(), m, codes.target(), n, 256);
        std::unordered_map<T, std::uint32_t> ids;
        std::vector<std::uint32_t> coded(m + n);
        std::uint32_t *target_ids = coded.data() + m;
        for (std::size_t j = 0; j < n; ++j)
            target_ids[j] =
                ids.try_emplace(target[j], static_cast<std::uint32_t>(ids.size())).first->second;
        const auto absent = static_cast<std::uint32_t>(ids.size());
        for (std::size_t i = 0; i < m; ++i) {
            const auto found = ids.find(query[i]);
            coded[i] = found == ids.end() ? absent : found->second;
        }
        return jaro_similarity_ids(coded.data(), m, target_ids, n, absent);
    }
}

// Number of leading positions i < min(prefix_cap, m, n) with query[i] == target[i].
template <class T>
std::uint64_t common_prefix_length(const T *query, std::size_t m, const T *target, std::size_t n,
                                   std::uint64_t prefix_cap) {
    const std::uint64_t limit = std::min<std::uint64_t>(prefix_cap, std::min(m, n));
    std::uint64_t length = 0;
    while (length < limit && query[length] == target[length])
        ++length;
    return length;
}

// Jaro-Winkler of one pair at one token width, for callers that hold both sides as tokens:
// jaro_bytes for bytes, the flag core for wider tokens, then the prefix rule.
template <class T>
double jaro_winkler_same_width(const T *query, std::size_t m, const T *target, std::size_t n,
                               double prefix_weight, double prefix_threshold,
                               std::uint64_t prefix_cap) {
    double jaro;
    if constexpr (sizeof(T) == 1)
        jaro = jaro_bytes(query, m, target, n);
    else
        jaro = jaro_similarity_flags(query, m, target, n);
    if (!jaro_winkler_applies_prefix(jaro, prefix_threshold))
        return jaro;
    return jaro_winkler_boost(jaro, common_prefix_length(query, m, target, n, prefix_cap),
                              prefix_weight);
}

#define TARNWICK_JARO_INSTANCES(EXTERN, T)                                                         \
    EXTERN template double jaro_similarity_flags<T>(const T *, std::size_t, const T *,             \
                                                    std::size_t);                                  \
    EXTERN template std::uint64_t common_prefix_length<T>(const T *, std::size_t, const T *,       \
                                                          std::size_t, std::uint64_t);             \
    EXTERN template double jaro_winkler_same_width<T>(const T *, std::size_t, const T *,           \
                                                      std::size_t, double, double, std::uint64_t);
TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_JARO_INSTANCES, extern)

} // namespace tarnwick
