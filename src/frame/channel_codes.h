// Channel-coded inputs of the striped engines and the symbol map of a channel sequence: its
// distinct codes in first-seen order and each code's row among them. Free of Python, for the
// engines too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// One pair as 8-bit channel codes of one alphabet of at most 256 symbols, with the kernel width
// (8, 16, 32 or 64) and the score bound that chose it.
struct FarrarPair {
    std::uint8_t width = 8;
    std::uint64_t symbol_count = 0;
    std::uint64_t score_bound = 0;
    std::vector<std::uint8_t> query_channels;
    std::vector<std::uint8_t> target_channels;
};

// One query and many targets under one alphabet; the width holds the longest target.
struct FarrarBatch {
    std::uint8_t width = 8;
    std::uint64_t symbol_count = 0;
    std::uint64_t score_bound = 0;
    std::vector<std::uint8_t> query_channels;
    std::vector<std::vector<std::uint8_t>> target_channels;
};

// Query positions [start, end) of `pair` against its whole target, as a pair of its own. The
// copies are made here, in baseline code, so that no vector file instantiates them.
FarrarPair query_slice(const FarrarPair &pair, std::size_t start, std::size_t end);

// Every entry of `rows` (256 of them) becomes 0xFFFF, then each code met for the first time
// gets the number of codes listed so far; returns the listed codes.
std::vector<std::uint8_t> build_symbol_map(const std::uint8_t *codes, std::size_t count,
                                           std::uint16_t *rows);
// The same over several sequences in order, into one list and one table.
std::vector<std::uint8_t> build_symbol_map(const std::vector<std::vector<std::uint8_t>> &codes,
                                           std::uint16_t *rows);

} // namespace tarnwick
