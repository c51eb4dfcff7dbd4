// Jaro byte core, the Jaro-Winkler rule and the per-width instances of the Jaro cores.
#include "metrics/jaro.h"

#include <array>
#include <bit>

namespace tarnwick {

// Examples: max(m, n) = 5 gives half 2 and window 1; lengths 1 to 3 give half 1 and window 0;
// length 0 gives half 0, which the last line turns into 0 so that half - 1 cannot wrap.
std::size_t jaro_match_window(std::size_t m, std::size_t n) {
    const std::size_t longest = std::max(m, n);
    const std::size_t half = longest == 1 ? 1 : longest / 2;
    return half == 0 ? 0 : half - 1;
}

// c must be at least 1, since c = 0 divides by zero. Example: MARTHA against MARHTA has c = 6 and
// t = 1, giving (1 + 1 + 5/6) / 3 ≈ 0.944.
double jaro_from_matches(std::uint64_t c, std::uint64_t t, std::size_t m, std::size_t n) {
    const double matches = static_cast<double>(c);
    return ((matches / static_cast<double>(m) + matches / static_cast<double>(n)) +
            static_cast<double>(c - t) / matches) /
           3.0;
}

double jaro_bit_parallel(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                         std::size_t n) {
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    std::array<std::uint64_t, 256> match_words{};
    // Bit i of match_words[s] is set when query[i] == s; this relies on m <= 64 so that the shift
    // fits.
    for (std::size_t i = 0; i < m; ++i)
        match_words[query[i]] |= std::uint64_t{1} << i;
    const std::size_t window = jaro_match_window(m, n);
    std::uint64_t query_matched = 0;
    std::uint64_t target_matched = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const std::size_t lo = j > window ? j - window : 0;
        const std::size_t hi = std::min(m - 1, j + window);
        // The window is empty when j - window lies past the query's last position, that is, when
        // the target is longer.
        if (lo > hi)
            continue;
        // Query positions lo..hi of the window.
        const std::uint64_t upto = hi == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << hi) - 1;
        // upto keeps bits 0..hi and the second mask clears the bits below lo; for example lo = 2
        // and hi = 4 give 0b11100.
        const std::uint64_t window_bits = upto & ~((std::uint64_t{1} << lo) - 1);
        const std::uint64_t free_matches = match_words[target[j]] & ~query_matched & window_bits;
        if (free_matches) {
            // x & (~x + 1) isolates the lowest set bit, so target j takes the lowest free query
            // position in its window.
            query_matched |= free_matches & (~free_matches + 1);
            target_matched |= std::uint64_t{1} << j;
        }
    }
    if (query_matched == 0)
        return 0.0;
    const std::uint64_t c = static_cast<std::uint64_t>(std::popcount(query_matched));
    // Walk both match masks from the low end: the k-th matched positions pair off.
    std::uint64_t differing = 0;
    // The query bit lies in match_words[target[j]] exactly when the two paired symbols are equal.
    while (target_matched) {
        const int j = std::countr_zero(target_matched);
        const std::uint64_t query_bit = query_matched & (~query_matched + 1);
        differing += (match_words[target[j]] & query_bit) == 0 ? 1 : 0;
        target_matched &= target_matched - 1;
        query_matched ^= query_bit;
    }
    // Integer halving of the differing pairs gives the transposition count t.
    return jaro_from_matches(c, differing / 2, m, n);
}

double jaro_bytes(const std::uint8_t *query, std::size_t m, const std::uint8_t *target,
                  std::size_t n) {
    if (m <= 64 && n <= 64)
        return jaro_bit_parallel(query, m, target, n);
    return jaro_similarity_flags(query, m, target, n);
}

bool jaro_winkler_applies_prefix(double jaro, double prefix_threshold) {
    // The negated comparison lets a NaN on either side apply the bonus.
    return !(prefix_threshold > jaro);
}

double jaro_winkler_boost(double jaro, std::uint64_t prefix_length, double prefix_weight) {
    // Example: jaro 0.9, prefix 4 and weight 0.1 give 0.4 · 0.1 + 0.9 = 0.94; a prefix of 0
    // returns jaro unchanged.
    return ((static_cast<double>(prefix_length) * prefix_weight) * (1.0 - jaro)) + jaro;
}

// With an empty EXTERN, this defines the explicit instances that jaro.h declares extern, once for
// each token type.
TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_JARO_INSTANCES, )

} // namespace tarnwick
