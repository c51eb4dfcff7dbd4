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

namespace tarnwick {

// Lowrance-Wagner recurrence on a matrix H shifted by one: H[i + 1][j + 1] is the distance of the
// first i query symbols to the first j target symbols, row 0 and column 0 hold the sentinel m + n.
// The transposition term returns to H[k][l], k the last row holding target[j - 1] and l the last
// column of this row that matched query[i - 1], paying for everything in between. Symbols are
// codes below `alphabet`, so the last row of each is one array entry (0 when not seen yet).
template <class Code>
std::uint64_t true_damerau_levenshtein_codes(const Code *query, std::size_t m, const Code *target,
                                             std::size_t n, std::size_t alphabet) {
    const std::size_t columns = n + 2;
    if (m + 2 > std::numeric_limits<std::size_t>::max() / columns)
        throw std::length_error("cannot create std::vector larger than max_size()");
    std::vector<std::uint64_t> h((m + 2) * columns);
    const auto at = [&](std::size_t row, std::size_t column) -> std::uint64_t & {
        return h[row * columns + column];
    };
    const std::uint64_t maxdist = std::uint64_t{m} + n;
    at(0, 0) = maxdist;
    for (std::size_t i = 0; i <= m; ++i) {
        at(i + 1, 0) = maxdist;
        at(i + 1, 1) = i;
    }
    for (std::size_t j = 0; j <= n; ++j) {
        at(0, j + 1) = maxdist;
        at(1, j + 1) = j;
    }
    // Bytes keep the table in the frame; dense codes size it to their alphabet.
    std::conditional_t<sizeof(Code) == 1, std::array<std::size_t, 256>, std::vector<std::size_t>>
        last_row{};
    if constexpr (sizeof(Code) != 1)
        last_row.resize(alphabet);
    for (std::size_t i = 1; i <= m; ++i) {
        const Code a = query[i - 1];
        std::size_t db = 0;
        const std::uint64_t *up = &at(i, 0);
        std::uint64_t *row = &at(i + 1, 0);
        for (std::size_t j = 1; j <= n; ++j) {
            const Code b = target[j - 1];
            const std::size_t k = last_row[b];
            const std::size_t l = db;
            std::uint64_t cost = 1;
            if (a == b) {
                cost = 0;
                db = j;
            }
            std::uint64_t cell = std::min({up[j] + cost, row[j] + 1, up[j + 1] + 1});
            cell = std::min(cell, at(k, l) + (i - k - 1) + 1 + (j - l - 1));
            row[j + 1] = cell;
        }
        last_row[a] = i;
    }
    return at(m + 1, n + 1);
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
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint8_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint16_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint32_t)
TARNWICK_TRUE_DAMERAU_LEVENSHTEIN_INSTANCES(extern, std::uint64_t)

} // namespace tarnwick
