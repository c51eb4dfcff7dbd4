// Striped query profiles: for each row symbol, the substitution score of every query position,
// in the order the striped kernels read the query. Lane k of segment i stands for query
// position i + k * segments; positions past the query (tail lanes) hold the mismatch score.
// Row r, segment i, lane k is element (r * segments + i) * lanes + k.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "profile/aligned_vector.h"

namespace tarnwick::TARNWICK_ISA {

// Lanes of one 256-bit vector for lane values of type T.
template <class T> inline constexpr std::size_t lanes_of = 32 / sizeof(T);

template <class T> constexpr std::size_t segments_for(std::size_t query_length) {
    return (query_length + lanes_of<T> - 1) / lanes_of<T>;
}

template <class T> using StripedProfile = AlignedVector<T>;

// n = rows * segments * lanes, refused like a vector construction past its limit.
template <class T> std::size_t profile_elements(std::size_t rows, std::size_t segments) {
    std::size_t n = 0;
    if (__builtin_mul_overflow(rows, segments, &n) || __builtin_mul_overflow(n, lanes_of<T>, &n) ||
        n > StripedProfile<T>().max_size())
        throw std::length_error("cannot create std::vector larger than max_size()");
    return n;
}

// Fills the rows of a profile whose every element already holds the mismatch score. Each row's
// matches come from the query positions of its symbol (one pass over the query groups them), and
// a symbol's row is written once and copied for every later row of the same symbol.
template <class T>
void fill_profile_rows(T *rows, const std::uint8_t *query, std::size_t query_length,
                       const std::uint8_t *symbols, std::size_t count, T match,
                       std::size_t segments) {
    constexpr std::size_t lanes = lanes_of<T>;
    const std::size_t row_size = segments * lanes;
    if (count == 0 || segments == 0)
        return;
    // positions[start[c] .. start[c + 1]) lists the query positions holding c, ascending.
    std::size_t start[257] = {};
    for (std::size_t p = 0; p < query_length; ++p)
        ++start[query[p] + 1];
    for (int c = 0; c < 256; ++c)
        start[c + 1] += start[c];
    AlignedVector<std::uint32_t> positions(query_length);
    std::size_t next[256];
    std::memcpy(next, start, sizeof(next));
    for (std::size_t p = 0; p < query_length; ++p)
        positions[next[query[p]]++] = static_cast<std::uint32_t>(p);

    std::size_t written[256] = {};
    bool has_row[256] = {};
    for (std::size_t r = 0; r < count; ++r) {
        const std::uint8_t c = symbols[r];
        T *row = rows + r * row_size;
        if (start[c] == start[c + 1])
            continue;
        if (has_row[c]) {
            std::memcpy(row, rows + written[c] * row_size, row_size * sizeof(T));
            continue;
        }
        for (std::size_t k = start[c]; k < start[c + 1]; ++k) {
            const std::size_t p = positions[k];
            row[(p % segments) * lanes + p / segments] = match;
        }
        has_row[c] = true;
        written[c] = r;
    }
}

// One row per symbol in `symbols` (the alphabet form lists the distinct target symbols, the
// per-position form the target itself); `segments` = segments_for<T>(query_length).
template <class T>
StripedProfile<T> build_striped_profile(const std::uint8_t *query, std::size_t query_length,
                                        const std::uint8_t *symbols, std::size_t count, T match,
                                        T mismatch, std::size_t segments) {
    StripedProfile<T> profile(profile_elements<T>(count, segments), mismatch);
    fill_profile_rows(profile.data(), query, query_length, symbols, count, match, segments);
    return profile;
}

// Rows of all windows of the target, window after window (the distinct symbols of each window
// in first-seen order), and the element offset of every target position's row.
template <class T> struct WindowedProfile {
    StripedProfile<T> profile;
    AlignedVector<std::uint64_t> row_offsets;
};

template <class T>
WindowedProfile<T> build_windowed_profile(const std::uint8_t *query, std::size_t query_length,
                                          const std::uint8_t *target, std::size_t target_length,
                                          T match, T mismatch, std::size_t segments,
                                          std::size_t window) {
    WindowedProfile<T> out;
    out.row_offsets.reserve(target_length);
    const std::size_t row_size = segments * lanes_of<T>;
    if (target_length == 0 || row_size == 0)
        return out;
    const std::size_t w = window == 0 ? 64 : window;
    std::uint16_t row_of[256];
    std::uint8_t listed[256];
    for (std::size_t s = 0; s < target_length; s += w) {
        const std::size_t e = s + w < target_length ? s + w : target_length;
        std::fill(row_of, row_of + 256, std::uint16_t{0xFFFF});
        std::size_t count = 0;
        for (std::size_t j = s; j < e; ++j)
            if (row_of[target[j]] == 0xFFFF) {
                row_of[target[j]] = static_cast<std::uint16_t>(count);
                listed[count++] = target[j];
            }
        const std::size_t base = out.profile.size() / row_size;
        out.profile.resize(out.profile.size() + profile_elements<T>(count, segments), mismatch);
        fill_profile_rows(out.profile.data() + base * row_size, query, query_length, listed, count,
                          match, segments);
        for (std::size_t j = s; j < e; ++j)
            out.row_offsets.push_back((base + row_of[target[j]]) * row_size);
    }
    return out;
}

} // namespace tarnwick::TARNWICK_ISA
