// Scalar row kernels written straight from the dynamic-programming recurrences: the
// reference the vector kernels are checked against, and the fallback table.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "many_target/cdist_runtime.h"

namespace tarnwick {

namespace {

using u8 = std::uint8_t;
using u64 = std::uint64_t;

// Levenshtein: D[i][j] = min(D[i-1][j] + 1, D[i][j-1] + 1, D[i-1][j-1] + (q[i] != t[j])).
std::int64_t levenshtein_pair(const u8 *q, u64 m, const u8 *t, u64 n) {
    // Keeps a single row of the matrix: row[j] holds D[i][j] for the current i and starts as
    // D[0][j] = j, the cost of j insertions.
    std::vector<u64> row(n + 1);
    for (u64 j = 0; j <= n; ++j)
        row[j] = j;
    for (u64 i = 1; i <= m; ++i) {
        // diagonal carries D[i-1][j-1]; each old row[j] is saved as up before it is overwritten,
        // because it is the next column's diagonal.
        u64 diagonal = row[0];
        row[0] = i;
        for (u64 j = 1; j <= n; ++j) {
            const u64 up = row[j];
            row[j] = std::min({up + 1, row[j - 1] + 1, diagonal + (q[i - 1] != t[j - 1])});
            diagonal = up;
        }
    }
    // Example "ab" vs "b": the row is [0,1], then [1,1] after 'a', then [2,1] after 'b', so the
    // distance is 1.
    return static_cast<std::int64_t>(row[n]);
}

// Optimal string alignment: the Levenshtein recurrence plus D[i-2][j-2] + 1 when the
// last two symbols are swapped.
std::int64_t osa_pair(const u8 *q, u64 m, const u8 *t, u64 n) {
    // The full (m+1) x (n+1) table is kept because the swap step reads two rows back, so memory
    // grows with m * n.
    std::vector<u64> d((m + 1) * (n + 1));
    auto at = [&](u64 i, u64 j) -> u64 & { return d[i * (n + 1) + j]; };
    for (u64 i = 0; i <= m; ++i)
        at(i, 0) = i;
    for (u64 j = 0; j <= n; ++j)
        at(0, j) = j;
    for (u64 i = 1; i <= m; ++i)
        for (u64 j = 1; j <= n; ++j) {
            u64 v = std::min(
                {at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (q[i - 1] != t[j - 1])});
            // Example "ab" vs "ba": at (2,2) the plain terms give 2, but the swap test holds and
            // D[0][0] + 1 gives 1.
            if (i > 1 && j > 1 && q[i - 1] == t[j - 2] && q[i - 2] == t[j - 1])
                v = std::min(v, at(i - 2, j - 2) + 1);
            at(i, j) = v;
        }
    return static_cast<std::int64_t>(at(m, n));
}

// Indel: m + n - 2 * LCS, LCS from L[i][j] = q[i] == t[j] ? L[i-1][j-1] + 1 : max(...).
std::int64_t indel_pair(const u8 *q, u64 m, const u8 *t, u64 n) {
    // row holds the LCS lengths of the current query prefix. diagonal restarts at 0 each row
    // because L[i-1][0] is 0.
    std::vector<u64> row(n + 1, 0);
    for (u64 i = 1; i <= m; ++i) {
        u64 diagonal = 0;
        for (u64 j = 1; j <= n; ++j) {
            const u64 up = row[j];
            row[j] = q[i - 1] == t[j - 1] ? diagonal + 1 : std::max(up, row[j - 1]);
            diagonal = up;
        }
    }
    // LCS is at most min(m, n), so the subtraction cannot wrap. Example "abc" vs "ac": LCS 2, so 3
    // + 2 - 4 = 1.
    return static_cast<std::int64_t>(m + n - 2 * row[n]);
}

// Unrestricted Damerau-Levenshtein (Lowrance-Wagner): a transposition may join the
// last occurrences of the two symbols with any edits between them.
std::int64_t true_damerau_levenshtein_pair(const u8 *q, u64 m, const u8 *t, u64 n) {
    // The table is shifted by one both ways. Row 0 and column 0 hold m + n, so a swap term through
    // k = 0 or l = 0 is never below a plain edit path.
    const u64 width = n + 2;
    const u64 infinity = m + n;
    std::vector<u64> d((m + 2) * width);
    auto at = [&](u64 i, u64 j) -> u64 & { return d[i * width + j]; };
    at(0, 0) = infinity;
    for (u64 i = 0; i <= m; ++i) {
        at(i + 1, 0) = infinity;
        at(i + 1, 1) = i;
    }
    for (u64 j = 0; j <= n; ++j) {
        at(0, j + 1) = infinity;
        at(1, j + 1) = j;
    }
    // last_row[c] is the last query row (1-based) holding byte c, or 0 if none. It is updated only
    // after row i ends, so inside the row it names an earlier row.
    u64 last_row[256] = {};
    for (u64 i = 1; i <= m; ++i) {
        u64 last_match_column = 0;
        for (u64 j = 1; j <= n; ++j) {
            const u64 k = last_row[t[j - 1]];
            const u64 l = last_match_column;
            u64 cost = 1;
            if (q[i - 1] == t[j - 1]) {
                cost = 0;
                last_match_column = j;
            }
            // The fourth term edits up to (k-1, l-1), deletes the i-k-1 query symbols between,
            // swaps, then inserts the j-l-1 target symbols between. Example "ca" vs "abc": this
            // gives 2 where osa_pair gives 3.
            at(i + 1, j + 1) = std::min({at(i, j) + cost, at(i + 1, j) + 1, at(i, j + 1) + 1,
                                         at(k, l) + (i - k - 1) + 1 + (j - l - 1)});
        }
        last_row[q[i - 1]] = i;
    }
    return static_cast<std::int64_t>(at(m + 1, n + 1));
}

// Jaro: matches within max(m, n) / 2 - 1 positions, assigned query position by query
// position to the first free equal target position; t = half the unequal pairs.
double jaro_pair(const u8 *q, u64 m, const u8 *t, u64 n) {
    // Two empty strings count as identical. Exactly one empty string shares nothing.
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    const u64 mx = std::max(m, n);
    // The guard keeps mx = 1 from wrapping below zero. For mx = 2 or 3 the window is 0, and for mx
    // = 6 it is 2.
    const u64 w = mx / 2 >= 1 ? mx / 2 - 1 : 0;
    std::vector<u8> query_matched(m, 0), target_matched(n, 0);
    u64 c = 0;
    for (u64 i = 0; i < m; ++i) {
        const u64 lo = i > w ? i - w : 0;
        // n - 1 is valid here because n >= 1 past the early returns.
        const u64 hi = std::min(n - 1, i + w);
        for (u64 j = lo; j <= hi && j < n; ++j)
            if (!target_matched[j] && q[i] == t[j]) {
                query_matched[i] = target_matched[j] = 1;
                ++c;
                break;
            }
    }
    if (c == 0)
        return 0.0;
    u64 unequal = 0;
    // Pairs the k-th matched query position with the k-th matched target position. Both sides have
    // exactly c matches, so j stays below n.
    for (u64 i = 0, j = 0; i < m; ++i) {
        if (!query_matched[i])
            continue;
        while (!target_matched[j])
            ++j;
        unequal += q[i] != t[j];
        ++j;
    }
    const double cd = static_cast<double>(c);
    // Integer halving means 3 unequal pairs give t = 1. Example "MARTHA"/"MARHTA": c = 6, unequal
    // 2, t = 1, so (1 + 1 + 5/6) / 3 ≈ 0.944.
    const double transpositions = static_cast<double>(unequal / 2);
    return ((cd / static_cast<double>(m) + cd / static_cast<double>(n)) +
            (cd - transpositions) / cd) /
           3.0;
}

// Applies the many-target cutoff rule to one exact distance.
std::int64_t capped(std::int64_t d, u64 query_length, u64 target_length, const u64 *cutoffs,
                    u64 k) {
    // Without cutoffs, exact distances pass through unchanged.
    if (!cutoffs)
        return d;
    // An empty target reports the query length, whatever its cutoff.
    if (target_length == 0)
        return static_cast<std::int64_t>(query_length);
    const u64 limit = cutoffs[k];
    // Example with limit 2: d = 2 stays 2, and d = 5 becomes 3.
    return static_cast<u64>(d) <= limit ? d : static_cast<std::int64_t>(limit + 1);
}

// Each target is scored independently and then capped with its own cutoffs[k].
void levenshtein_many(const u8 *query, u64 lq, const u8 *const *targets, const u64 *lengths,
                      u64 count, const u64 *cutoffs, std::int64_t *out) {
    for (u64 k = 0; k < count; ++k)
        out[k] =
            capped(levenshtein_pair(query, lq, targets[k], lengths[k]), lq, lengths[k], cutoffs, k);
}

void osa_many(const u8 *query, u64 lq, const u8 *const *targets, const u64 *lengths, u64 count,
              const u64 *cutoffs, std::int64_t *out) {
    for (u64 k = 0; k < count; ++k)
        out[k] = capped(osa_pair(query, lq, targets[k], lengths[k]), lq, lengths[k], cutoffs, k);
}

void indel_many(const u8 *query, u64 lq, const u8 *const *targets, const u64 *lengths, u64 count,
                std::int64_t *out) {
    for (u64 k = 0; k < count; ++k)
        out[k] = indel_pair(query, lq, targets[k], lengths[k]);
}

void jaro_many(const u8 *query, u64 lq, const u8 *const *targets, const u64 *lengths, u64 count,
               u64, double *out) {
    for (u64 k = 0; k < count; ++k)
        out[k] = jaro_pair(query, lq, targets[k], lengths[k]);
}

// The table is filled by position, so the order follows RowKernels' member order. The last two
// members are null.
const RowKernels scalar_kernels{levenshtein_many,
                                osa_many,
                                indel_many,
                                jaro_many,
                                osa_pair,
                                indel_pair,
                                true_damerau_levenshtein_pair,
                                nullptr,
                                nullptr};

} // namespace

// Returns a reference to a namespace-scope constant, which lives for the whole program.
const RowKernels &scalar_row_kernels() { return scalar_kernels; }

} // namespace tarnwick
