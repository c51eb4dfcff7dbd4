// Jaro cores, the common prefix and the Jaro-Winkler rule against the plain definition.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "check.h"
#include "metrics/jaro.h"
#include "symbol_strings.h"

using namespace tarnwick;

namespace {

// The definition: each query symbol matches the first unmatched equal target symbol no further
// than max(m, n) / 2 - 1 positions away; t is half the matched pairs, taken in order, that differ.
template <class T> double plain_jaro(const std::vector<T> &a, const std::vector<T> &b) {
    // Both empty count as identical (1.0), and exactly one empty side gives 0.0; both return
    // before the window is computed, so the window always comes from a nonzero length.
    const std::size_t m = a.size(), n = b.size();
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    // Window example: a longest side of 8 gives 8 / 2 - 1 = 3. Sides of 1 to 3 give 0, because for
    // 1 the raw value is -1 and the max clamps it, so only equal positions can match.
    const long window = std::max(0L, static_cast<long>(std::max(m, n)) / 2 - 1);
    // used marks target positions already taken, so each target symbol pairs with at most one
    // query symbol.
    std::vector<bool> used(n);
    std::vector<T> from_a, from_b;
    std::vector<std::size_t> matched_b;
    // Query symbols are scanned in order, and each takes the earliest free equal target inside the
    // window; the break stops it from claiming a second one.
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const long distance = std::labs(static_cast<long>(i) - static_cast<long>(j));
            if (!used[j] && a[i] == b[j] && distance <= window) {
                used[j] = true;
                from_a.push_back(a[i]);
                break;
            }
        }
    }
    // Reading the taken positions in target order gives the second matched sequence. from_a is
    // already in query order, so comparing index by index pairs the k-th match of each side.
    for (std::size_t j = 0; j < n; ++j)
        if (used[j])
            from_b.push_back(b[j]);
    const double c = static_cast<double>(from_a.size());
    // With no match c is 0, and returning here keeps (c - t) / c from dividing by zero.
    if (from_a.empty())
        return 0.0;
    std::uint64_t differing = 0;
    for (std::size_t k = 0; k < from_a.size(); ++k)
        differing += from_a[k] != from_b[k];
    // The halving is integer division. MARTHA against MARHTA pairs T/H and H/T, so differing = 2
    // and t = 1.
    const double t = static_cast<double>(differing / 2);
    // For MARTHA/MARHTA, c = 6 and t = 1, giving ((6/6 + 6/6) + 5/6) / 3 = 17/18. The grouping is
    // kept as written because the checks below compare results with ==.
    return ((c / static_cast<double>(m) + c / static_cast<double>(n)) + (c - t) / c) / 3.0;
}

template <class T>
double plain_jaro_winkler(const std::vector<T> &a, const std::vector<T> &b, double weight,
                          double threshold, std::uint64_t cap) {
    const double jaro = plain_jaro(a, b);
    // The bonus is skipped only when the threshold is strictly greater than J. A NaN threshold
    // makes the comparison false, so the prefix rule still runs.
    if (threshold > jaro)
        return jaro;
    std::uint64_t prefix = 0;
    // The prefix stops at the cap, at the end of either side, or at the first unequal symbol. A
    // cap of 0 leaves it at 0, so the result equals J.
    while (prefix < cap && prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    // The bonus is not clamped. abcd/abce with weight 0.5 gives 5/6 + 3 * 0.5 * (1/6) = 13/12,
    // which is above 1.
    return ((static_cast<double>(prefix) * weight) * (1.0 - jaro)) + jaro;
}

// Copies the chars of a string into a byte vector, one symbol per char.
std::vector<std::uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }

// Worked values are exact fractions; the cores round in their own evaluation order.
bool close(double value, double expected) { return std::fabs(value - expected) < 1e-15; }

double flags(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b) {
    return jaro_similarity_flags(a.data(), a.size(), b.data(), b.size());
}

double bit_parallel(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b) {
    return jaro_bit_parallel(a.data(), a.size(), b.data(), b.size());
}

// Defaults 0.1, 0.7 and 4 are the weight, threshold and prefix cap that the calls below leave out.
double jaro_winkler(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b,
                    double weight = 0.1, double threshold = 0.7, std::uint64_t cap = 4) {
    return jaro_winkler_same_width(a.data(), a.size(), b.data(), b.size(), weight, threshold, cap);
}

// Demands exact equality with the definition from every core that accepts width T, for each pair
// for_each_symbol_pair yields from the seed. Once agrees is false it stays false, and && skips the
// remaining core calls.
template <class T> bool jaro_agrees_at_width(std::uint64_t seed) {
    bool agrees = true;
    native_test::for_each_symbol_pair<T>(seed, [&](const auto &a, const auto &b) {
        const double expected = plain_jaro(a, b);
        const std::size_t m = a.size(), n = b.size();
        agrees = agrees && jaro_similarity_flags(a.data(), m, b.data(), n) == expected;
        // The byte-only cores run only when T is one byte wide, and jaro_bit_parallel runs only
        // when both sides have at most 64 symbols.
        if constexpr (sizeof(T) == 1) {
            if (m <= 64 && n <= 64)
                agrees = agrees && jaro_bit_parallel(a.data(), m, b.data(), n) == expected;
            agrees = agrees && jaro_bytes(a.data(), m, b.data(), n) == expected;
        }
        // A low threshold so that the prefix rule runs on most pairs.
        for (const std::uint64_t cap : {0, 4, 1000}) {
            const double boosted =
                jaro_winkler_same_width(a.data(), a.size(), b.data(), b.size(), 0.25, 0.3, cap);
            agrees = agrees && boosted == plain_jaro_winkler(a, b, 0.25, 0.3, cap);
        }
    });
    return agrees;
}

} // namespace

TEST_CASE("jaro: worked values on both byte cores") {
    struct Case {
        const char *query, *target;
        double jaro;
    };
    // Each case holds an exact fraction. DIXON/DICKSONX has window 8 / 2 - 1 = 3, c = 4 and t = 0.
    // abcd/abce has c = 3 and t = 0, so (3/4 + 3/4 + 1) / 3 = 5/6.
    const Case cases[] = {
        {"", "", 1.0},
        {"", "abc", 0.0},
        {"abc", "", 0.0},
        {"MARTHA", "MARHTA", 17.0 / 18.0},
        {"ab", "ba", 0.0}, // max length 2: window 0
        {"abcd", "abce", 5.0 / 6.0},
        {"DIXON", "DICKSONX", ((4.0 / 5 + 4.0 / 8) + 1.0) / 3.0},
        {"xyz", "abc", 0.0},
    };
    // Each pair is also run with query and target exchanged, and both cores must give the same
    // value either way.
    for (const Case &c : cases) {
        const auto q = bytes(c.query), t = bytes(c.target);
        CHECK(close(flags(q, t), c.jaro));
        CHECK(close(bit_parallel(q, t), c.jaro));
        CHECK(close(flags(t, q), c.jaro));
        CHECK(close(bit_parallel(t, q), c.jaro));
    }
}

TEST_CASE("jaro-winkler: prefix rule, unclamped bonus, cap and threshold") {
    const auto martha = bytes("MARTHA"), marhta = bytes("MARHTA");
    // MARTHA and MARHTA share the prefix MAR, so l = 3 and the bonus is 3 * 0.1 * (1 - 17/18).
    CHECK(close(jaro_winkler(martha, marhta), 17.0 / 18.0 + 3 * 0.1 * (1.0 / 18.0)));
    const auto abcd = bytes("abcd"), abce = bytes("abce");
    CHECK(close(jaro_winkler(abcd, abce, 0.5), 13.0 / 12.0));
    const double martha_jaro = bit_parallel(martha, marhta);
    // A cap of 0, and a threshold above any reachable J, both return the unboosted value exactly.
    CHECK(jaro_winkler(martha, marhta, 0.1, 0.7, 0) == martha_jaro);
    CHECK(jaro_winkler(martha, marhta, 0.1, 1.5) == martha_jaro);
    // Empty against abcd gives J = 0, below the threshold 0.7, so no bonus is added. Two empty
    // sides give J = 1.
    CHECK(jaro_winkler(bytes(""), abcd) == 0.0);
    CHECK(jaro_winkler(bytes(""), bytes("")) == 1.0);
    CHECK(jaro_winkler(abcd, abcd, 0.5) == 1.0); // J = 1 leaves no room for a bonus
    // A NaN threshold does not hold the bonus back; a NaN weight poisons only boosted values.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The values show the first argument is J and the second is the threshold. Any comparison with
    // NaN is false, so NaN on either side lets the rule run, and J equal to the threshold also
    // applies.
    CHECK(jaro_winkler_applies_prefix(0.5, nan));
    CHECK(jaro_winkler_applies_prefix(nan, 0.7));
    CHECK(!jaro_winkler_applies_prefix(0.69, 0.7));
    CHECK(jaro_winkler_applies_prefix(0.7, 0.7));
    // MARTHA's J of 17/18 passes the default threshold anyway, so a NaN threshold changes nothing.
    // A NaN weight turns the boosted result into NaN.
    CHECK(jaro_winkler(martha, marhta, 0.1, nan) == jaro_winkler(martha, marhta));
    CHECK(std::isnan(jaro_winkler(martha, marhta, nan)));
}

TEST_CASE("common prefix: bounded by the cap and the shorter side") {
    const auto abcd = bytes("abcd"), abce = bytes("abce"), ab = bytes("ab");
    // abcd and abce agree on abc, so cap 4 gives 3 and cap 2 cuts it to 2. An unlimited cap on
    // identical sides stops at their length 4, and a side of length 2 or 0 bounds the result.
    CHECK(common_prefix_length(abcd.data(), 4, abce.data(), 4, 4) == 3);
    CHECK(common_prefix_length(abcd.data(), 4, abce.data(), 4, 2) == 2);
    CHECK(common_prefix_length(abcd.data(), 4, abcd.data(), 4, ~std::uint64_t{0}) == 4);
    CHECK(common_prefix_length(abcd.data(), 4, ab.data(), 2, 100) == 2);
    CHECK(common_prefix_length(abcd.data(), 4, ab.data(), 0, 100) == 0);
    CHECK(common_prefix_length(abcd.data(), 4, abce.data(), 4, 0) == 0);
}

template <class T> bool window_edge_holds() {
    // One shared symbol at query position i and target position j on distinct backgrounds:
    // it matches exactly when |i - j| <= max(m, n) / 2 - 1 (0 up to a longest side of 3).
    const auto alphabet = native_test::spread_alphabet<T>(3);
    bool holds = true;
    for (const std::size_t m : {1, 2, 3, 4, 5, 9, 64, 65, 129}) {
        for (const std::size_t n : {1, 3, 4, 8, 63, 64, 100}) {
            const std::size_t longest = std::max(m, n);
            // The window is written with a branch because longest / 2 - 1 on size_t would wrap for
            // a longest side of 1. Longest 3 gives 0 and longest 4 gives 1.
            const std::size_t window = longest < 4 ? 0 : longest / 2 - 1;
            // Steps by 1 + m / 7. A long query samples a handful of positions (m = 129 steps by
            // 19), while short ones try every position.
            for (std::size_t i = 0; i < m; i += 1 + m / 7) {
                const std::size_t outside = window + 1;
                // i - outside and i - window wrap around as unsigned values when they would go
                // below zero. The wrapped values are huge, so they fail j < n.
                const std::size_t edges[] = {i - outside, i - window, i + window, i + outside};
                for (const std::size_t j : edges) {
                    if (j >= n) // also skips a wrapped i - window - 1
                        continue;
                    std::vector<T> q(m, alphabet[0]), t(n, alphabet[1]);
                    q[i] = t[j] = alphabet[2];
                    // One planted match gives c = 1 and t = 0. For m = 4 and n = 8 that is ((1/4 +
                    // 1/8) + 1) / 3.
                    const double one = ((1.0 / m + 1.0 / n) + 1.0) / 3.0;
                    // j + window >= i is i - j <= window, written without an unsigned subtraction.
                    const double expected = (j + window >= i && j <= i + window) ? one : 0.0;
                    holds = holds && jaro_similarity_flags(q.data(), m, t.data(), n) == expected &&
                            jaro_similarity_flags(t.data(), n, q.data(), m) == expected;
                    if constexpr (sizeof(T) == 1) {
                        holds = holds && jaro_bytes(q.data(), m, t.data(), n) == expected &&
                                jaro_bytes(t.data(), n, q.data(), m) == expected;
                    }
                }
            }
        }
    }
    return holds;
}

TEST_CASE("jaro: matches reach exactly to the window edge") {
    CHECK(window_edge_holds<std::uint8_t>());
    CHECK(window_edge_holds<std::uint16_t>());
    CHECK(window_edge_holds<std::uint64_t>());
}

TEST_CASE("jaro: the 64- and 65-symbol byte queries take different cores and agree") {
    // The fixed seed 41 gives the same inputs on every run. Lengths 63, 64 and 65 straddle 64 on
    // the query side.
    std::mt19937_64 rng(41);
    const auto alphabet = native_test::spread_alphabet<std::uint8_t>(3);
    for (const std::size_t m : {63, 64, 65}) {
        for (int trial = 0; trial < 50; ++trial) {
            const auto q = native_test::random_symbols(rng, alphabet, m);
            const auto t = native_test::mutate_symbols(rng, alphabet, q);
            CHECK(jaro_bytes(q.data(), q.size(), t.data(), t.size()) == plain_jaro(q, t));
        }
    }
}

TEST_CASE("jaro: every width against the definition, with the prefix rule") {
    // Each width gets its own seed, so the four runs draw different pairs.
    CHECK(jaro_agrees_at_width<std::uint8_t>(51));
    CHECK(jaro_agrees_at_width<std::uint16_t>(52));
    CHECK(jaro_agrees_at_width<std::uint32_t>(53));
    CHECK(jaro_agrees_at_width<std::uint64_t>(54));
}
