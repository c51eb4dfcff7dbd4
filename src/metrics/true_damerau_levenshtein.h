// True (unrestricted) Damerau-Levenshtein distance of one query and one target.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "metrics/token_types.h"

namespace tarnwick {

// Lowrance-Wagner recurrence kept in rows, after Zhao et al.: D[i][j] is the distance of the
// first i query symbols to the first j target symbols, and a transposition returns to
// D[k - 1][l - 1], k the last row (before i) holding target[j - 1] and l the last column
// (before j, in row i) holding query[i - 1], paying (i - k - 1) + 1 + (j - l - 1) for what
// lies between. When both gaps exceed one the term never wins (deleting and inserting the
// symbols between costs no more), so only two cases remain: l = j - 1, which needs
// D[k - 1][j - 2] (saved per column, in `fr`, when row k matched there), and k = i - 1, which
// needs D[i - 2][l - 1] (kept while the row runs, in `t`). Three rows of n + 2 cells of the
// narrowest signed type holding m + n + 1, and one last row per symbol code (0: not seen).
template <class Cell, class Code>
std::uint64_t true_damerau_levenshtein_rows(const Code *query, std::size_t m, const Code *target,
                                            std::size_t n, std::size_t alphabet) {
    const auto big = static_cast<Cell>(std::max(m, n) + 1);
    std::vector<Cell> cells(3 * (n + 2));
    Cell *row = cells.data() + 1; // row i (index -1 .. n)
    Cell *above = row + (n + 2);  // row i - 1
    Cell *fr = above + (n + 2);   // D[k - 1][j - 2] where row k matched column j
    for (std::size_t j = 0; j < n + 2; ++j) {
        above[static_cast<std::ptrdiff_t>(j) - 1] = big;
        fr[static_cast<std::ptrdiff_t>(j) - 1] = big;
    }
    row[-1] = big;
    for (std::size_t j = 0; j <= n; ++j)
        row[j] = static_cast<Cell>(j);
    std::conditional_t<sizeof(Code) == 1, std::array<std::size_t, 256>, std::vector<std::size_t>>
        last_row{};
    if constexpr (sizeof(Code) != 1)
        last_row.resize(alphabet);
    for (std::size_t i = 1; i <= m; ++i) {
        // `row` takes row i over row i - 2, which it reads (as `two_up`) before overwriting.
        std::swap(row, above);
        const Code a = query[i - 1];
        std::size_t last_column = 0; // l: 0 when none yet
        Cell two_up = row[0];        // D[i - 2][j - 1]
        row[0] = static_cast<Cell>(i);
        Cell t = big;
        for (std::size_t j = 1; j <= n; ++j) {
            const Code b = target[j - 1];
            Cell cell = std::min<Cell>(above[j - 1] + (a != b), std::min(row[j - 1], above[j]) + 1);
            if (a == b) {
                last_column = j;
                fr[j] = j >= 2 ? above[j - 2] : big;
                t = two_up;
            } else {
                const std::size_t k = last_row[b];
                if (k != 0 && last_column != 0) {
                    if (j - last_column == 1)
                        cell = std::min<Cell>(cell, fr[j] + static_cast<Cell>(i - k));
                    else if (i - k == 1)
                        cell = std::min<Cell>(cell, t + static_cast<Cell>(j - last_column));
                }
            }
            two_up = row[j];
            row[j] = cell;
        }
        last_row[a] = i;
    }
    return static_cast<std::uint64_t>(row[n]);
}

template <class Code>
std::uint64_t true_damerau_levenshtein_codes(const Code *query, std::size_t m, const Code *target,
                                             std::size_t n, std::size_t alphabet) {
    if (std::max(m, n) < static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) / 2)
        return true_damerau_levenshtein_rows<std::int32_t>(query, m, target, n, alphabet);
    return true_damerau_levenshtein_rows<std::int64_t>(query, m, target, n, alphabet);
}

// True Damerau-Levenshtein distance: an empty side gives the other side's length. Bytes are their
// own codes; wider tokens are numbered once through a hash map (target symbols in first-seen
// order, query symbols the target lacks one extra code), so the matrix pass does no hashing.
template <class T>
std::uint64_t true_damerau_levenshtein_distance(const T *query, std::size_t m, const T *target,
                                                std::size_t n) {
    if (m == 0)
        return n;
    if (n == 0)
        return m;
    if constexpr (sizeof(T) == 1) {
        return true_damerau_levenshtein_codes(query, m, target, n, 256);
    } else {
        std::unordered_map<T, std::size_t> codes;
        std::vector<std::size_t> coded(m + n);
        std::size_t *target_codes = coded.data() + m;
        for (std::size_t j = 0; j < n; ++j)
            target_codes[j] = codes.try_emplace(target[j], codes.size()).first->second;
        const std::size_t absent = codes.size();
        for (std::size_t i = 0; i < m; ++i) {
            const auto found = codes.find(query[i]);
            coded[i] = found == codes.end() ? absent : found->second;
        }
        return true_damerau_levenshtein_codes(coded.data(), m, target_codes, n, absent + 1);
    }
}

// The matrix pass runs on bytes and on dense codes.
#define TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(EXTERN, Code)                                      \
    EXTERN template std::uint64_t true_damerau_levenshtein_codes<Code>(                            \
        const Code *, std::size_t, const Code *, std::size_t, std::size_t);
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(extern, std::uint8_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_CODES(extern, std::size_t)

#define TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(EXTERN, T)                                     \
    EXTERN template std::uint64_t true_damerau_levenshtein_distance<T>(const T *, std::size_t,     \
                                                                       const T *, std::size_t);
TARNWICK_FOR_EACH_TOKEN_TYPE(TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES, extern)

} // namespace tarnwick
