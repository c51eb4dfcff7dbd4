// Restricted and true Damerau-Levenshtein cores against plain dynamic programmes.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "check.h"
#include "metrics/damerau_levenshtein.h"
#include "metrics/true_damerau_levenshtein.h"
#include "symbol_strings.h"

using namespace tarnwick;

namespace {

using Matrix = std::vector<std::vector<std::uint64_t>>;

// Builds the (m+1) by (n+1) table in which d[i][j] will hold the distance between the first i
// symbols of one side and the first j of the other. Row 0 and column 0 hold the cost of inserting
// or deleting a whole prefix, so the callers fill only cells with i, j >= 1.
Matrix edit_matrix(std::size_t m, std::size_t n) {
    Matrix d(m + 1, std::vector<std::uint64_t>(n + 1));
    for (std::size_t i = 0; i <= m; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= n; ++j)
        d[0][j] = j;
    return d;
}

// Optimal string alignment: Levenshtein plus one transposition of two adjacent symbols.
template <class T> std::uint64_t plain_osa(const std::vector<T> &a, const std::vector<T> &b) {
    Matrix d = edit_matrix(a.size(), b.size());
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Each cell takes the cheapest of a deletion, an insertion, or a match or substitution
            // ending at a[i-1], b[j-1].
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The swap counts only when the two symbols sit next to each other in both strings,
            // and it builds on d[i-2][j-2], so nothing can be edited between them. For "ab"
            // against "ba", d[2][2] = d[0][0] + 1 = 1, but "ca" against "abc" stays at 3.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// Unrestricted distance: a transposition of a[k] and b[l] with a[k] == b[j], a[i] == b[l] costs
// 1 plus the deletions between k and i and the insertions between l and j. With `all_pairs` every
// earlier (k, l) is tried; otherwise only the last occurrences, which suffice.
template <class T>
std::uint64_t plain_true_dl(const std::vector<T> &a, const std::vector<T> &b, bool all_pairs) {
    Matrix d = edit_matrix(a.size(), b.size());
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::uint64_t best = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                           d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // With all_pairs both bounds stay at 1, so the nested loops below try every k < i and
            // l < j.
            std::size_t k_low = 1;
            std::size_t l_low = 1;
            if (!all_pairs) {
                // Scans back for the last k before i with a[k-1] == b[j-1]. The k_low >= 1 test
                // comes first, so the scan stops at 0 without reading a[-1].
                k_low = i - 1;
                while (k_low >= 1 && a[k_low - 1] != b[j - 1])
                    --k_low;
                l_low = j - 1;
                while (l_low >= 1 && b[l_low - 1] != a[i - 1])
                    --l_low;
                // A 0 on either side means no earlier pair can be swapped with this one, so only
                // the plain Levenshtein step applies.
                if (k_low == 0 || l_low == 0) {
                    d[i][j] = best;
                    continue;
                }
            }
            for (std::size_t k = k_low; k < i; ++k) {
                for (std::size_t l = l_low; l < j; ++l) {
                    if (a[k - 1] == b[j - 1] && a[i - 1] == b[l - 1])
                        best = std::min(best, d[k - 1][l - 1] + (i - k - 1) + 1 + (j - l - 1));
                }
            }
            d[i][j] = best;
        }
    }
    return d[a.size()][b.size()];
}

// Forwards to the library's restricted distance, the one under test.
template <class T> std::uint64_t osa(const std::vector<T> &a, const std::vector<T> &b) {
    return damerau_levenshtein_same_width(a.data(), a.size(), b.data(), b.size());
}

// Forwards to the library's unrestricted distance, the one under test.
template <class T> std::uint64_t true_dl(const std::vector<T> &a, const std::vector<T> &b) {
    return true_damerau_levenshtein_distance(a.data(), a.size(), b.data(), b.size());
}

// Copies the characters of text into a byte vector, so string literals can be fed to the
// byte-width metrics.
std::vector<std::uint8_t> bytes(const std::string &text) { return {text.begin(), text.end()}; }

template <class T> bool osa_agrees_at_width(std::uint64_t seed) {
    bool agrees = true;
    native_test::for_each_symbol_pair<T>(seed, [&](const auto &a, const auto &b) {
        // Both argument orders are checked, and the result stays false once any pair differs.
        agrees = agrees && osa(a, b) == plain_osa(a, b) && osa(b, a) == plain_osa(b, a);
    });
    return agrees;
}

template <class T> bool true_dl_agrees_at_width(std::uint64_t seed) {
    bool agrees = true;
    native_test::for_each_symbol_pair<T>(seed, [&](const auto &a, const auto &b) {
        // Checks one argument order only, against the last-occurrence form of the reference.
        agrees = agrees && true_dl(a, b) == plain_true_dl(a, b, false);
    });
    return agrees;
}

} // namespace

TEST_CASE("damerau-levenshtein: worked values and empty sides") {
    struct Case {
        const char *query, *target;
        std::uint64_t restricted, unrestricted;
    };
    // The rows where the two columns differ, "ca"/"abc" and "ab"/"bca", need a symbol inserted
    // between a swapped pair, which only the unrestricted distance allows.
    const Case cases[] = {
        {"ab", "ba", 1, 1},
        {"ca", "abc", 3, 2},
        {"", "abc", 3, 3},
        {"abc", "", 3, 3},
        {"", "", 0, 0},
        {"abcdef", "abcdef", 0, 0},
        {"abcdef", "badcfe", 3, 3},
        {"a cat", "an act", 2, 2},
        {"ab", "bca", 3, 2},
    };
    for (const Case &c : cases) {
        const auto q = bytes(c.query), t = bytes(c.target);
        CHECK(osa(q, t) == c.restricted);
        CHECK(true_dl(q, t) == c.unrestricted);
    }
}

TEST_CASE("damerau-levenshtein: transpositions at the 64-symbol switch") {
    // Queries of 63, 64 and 65 symbols with a swap straddling position 63/64 or at the very end.
    for (const std::size_t m : {63, 64, 65, 66}) {
        std::vector<std::uint8_t> query(m);
        for (std::size_t i = 0; i < m; ++i)
            query[i] = static_cast<std::uint8_t>('a' + i % 26);
        // For m = 63, at = 62 is skipped by the check below. For m = 64, m - 2 repeats 62.
        for (const std::size_t at : {std::size_t{62}, std::size_t{63}, m - 2}) {
            if (at + 1 >= m)
                continue;
            auto target = query;
            std::swap(target[at], target[at + 1]);
            // Neighbouring symbols of the query always differ, since they step through the
            // alphabet modulo 26, so the swap costs exactly 1.
            CHECK(osa(query, target) == 1);
            CHECK(true_dl(query, target) == 1);
            // Putting 'z' between the swapped pair gives 2 under the unrestricted distance. The
            // restricted value is compared with the reference instead of a fixed number.
            target.insert(target.begin() + static_cast<std::ptrdiff_t>(at) + 1, 'z');
            CHECK(osa(query, target) == plain_osa(query, target));
            CHECK(true_dl(query, target) == 2);
        }
    }
}

TEST_CASE("restricted damerau-levenshtein: every width against the plain programme") {
    CHECK(osa_agrees_at_width<std::uint8_t>(11));
    CHECK(osa_agrees_at_width<std::uint16_t>(12));
    CHECK(osa_agrees_at_width<std::uint32_t>(13));
    CHECK(osa_agrees_at_width<std::uint64_t>(14));
}

TEST_CASE("restricted damerau-levenshtein: single- and multi-word forms agree up to 64 symbols") {
    std::mt19937_64 rng(15);
    const auto alphabet = native_test::spread_alphabet<std::uint16_t>(3);
    for (std::size_t m = 1; m <= 64; ++m) {
        const auto q = native_test::random_symbols(rng, alphabet, m);
        const auto t = native_test::mutate_symbols(rng, alphabet, q);
        // Empty targets are passed over, so both forms are called only with at least one target
        // symbol.
        if (t.empty())
            continue;
        // Both forms get the same query and target. The multi-word form takes a pattern table
        // built from q.
        CHECK(damerau_levenshtein_single_word(q.data(), m, t.data(), t.size()) ==
              damerau_levenshtein_multi_word(PatternMatchTable<std::uint16_t>(q.data(), m), m,
                                             t.data(), t.size()));
    }
}

TEST_CASE("restricted damerau-levenshtein: swaps across the block boundaries") {
    // The transposition term shifts (~D0' & PM) across words: a swap of positions 63 and 64
    // (or 127 and 128) pairs bits of two blocks.
    std::mt19937_64 rng(16);
    const auto alphabet = native_test::spread_alphabet<std::uint8_t>(4);
    for (const std::size_t m : {65, 66, 127, 128, 129, 192, 193}) {
        for (const std::size_t at : {62, 63, 64, 126, 127, 128, 191}) {
            if (at + 1 >= m)
                continue;
            const auto q = native_test::random_symbols(rng, alphabet, m);
            auto t = q;
            std::swap(t[at], t[at + 1]);
            // For m/3 <= at, the insertion moves the swapped pair one place right in t. With m =
            // 65 and at = 62, for example, it lands on positions 63 and 64.
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(m / 3), alphabet[0]);
            CHECK(osa(q, t) == plain_osa(q, t));
            // Each of q and t also serves as the first argument.
            CHECK(osa(t, q) == plain_osa(t, q));
        }
    }
    // More than 255 distinct symbols keep the wide table.
    std::vector<std::uint16_t> wide(300), edited;
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<std::uint16_t>(1000 + 7 * i);
    edited = wide;
    std::swap(edited[63], edited[64]);
    std::swap(edited[200], edited[201]);
    // The erase at index 10 shifts both swapped pairs one place left in edited.
    edited.erase(edited.begin() + 10);
    CHECK(osa(wide, edited) == plain_osa(wide, edited));
}

TEST_CASE("true damerau-levenshtein: last occurrences suffice on short inputs") {
    // Checks the reference itself against the exhaustive recurrence.
    std::mt19937_64 rng(21);
    const auto alphabet = native_test::spread_alphabet<std::uint8_t>(3);
    for (int trial = 0; trial < 400; ++trial) {
        // Lengths run from 0 to 9, so empty inputs are included.
        const auto a = native_test::random_symbols(rng, alphabet, rng() % 10);
        const auto b = native_test::random_symbols(rng, alphabet, rng() % 10);
        // The first check holds the last-occurrence reference to the exhaustive one. The second
        // holds the library to the exhaustive one.
        CHECK(plain_true_dl(a, b, false) == plain_true_dl(a, b, true));
        CHECK(true_dl(a, b) == plain_true_dl(a, b, true));
    }
}

TEST_CASE("true damerau-levenshtein: every width against the plain programme") {
    // Each width gets its own seed.
    CHECK(true_dl_agrees_at_width<std::uint8_t>(31));
    CHECK(true_dl_agrees_at_width<std::uint16_t>(32));
    CHECK(true_dl_agrees_at_width<std::uint32_t>(33));
    CHECK(true_dl_agrees_at_width<std::uint64_t>(34));
}
