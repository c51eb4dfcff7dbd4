// Symbol maps of channel sequences.
#include "frame/channel_codes.h"

#include <algorithm>

namespace tarnwick {

namespace {

// Numbers symbols in first-seen order, and rows[c] gives the index of c in symbols. Example: codes
// 7, 3, 7 give rows[7] = 0, rows[3] = 1 and symbols {7, 3}. Since there are at most 256 distinct
// codes, every index fits below the 0xFFFF marker.
void map_codes(const std::uint8_t *codes, std::size_t count, std::uint16_t *rows,
               std::vector<std::uint8_t> &symbols) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t c = codes[i];
        if (rows[c] == 0xFFFF) {
            rows[c] = static_cast<std::uint16_t>(symbols.size());
            symbols.push_back(c);
        }
    }
}

} // namespace

std::vector<std::uint8_t> build_symbol_map(const std::uint8_t *codes, std::size_t count,
                                           std::uint16_t *rows) {
    // rows must have room for 256 entries; every one is reset to the unseen marker.
    std::fill(rows, rows + 256, std::uint16_t{0xFFFF});
    std::vector<std::uint8_t> symbols;
    symbols.reserve(std::min<std::size_t>(count, 256));
    map_codes(codes, count, rows, symbols);
    return symbols;
}

// One map is shared by all sequences, numbered in order of their first appearance across the whole
// list.
std::vector<std::uint8_t> build_symbol_map(const std::vector<std::vector<std::uint8_t>> &codes,
                                           std::uint16_t *rows) {
    std::fill(rows, rows + 256, std::uint16_t{0xFFFF});
    std::vector<std::uint8_t> symbols;
    symbols.reserve(256);
    for (const std::vector<std::uint8_t> &sequence : codes)
        map_codes(sequence.data(), sequence.size(), rows, symbols);
    return symbols;
}

// Copies the half-open range [start, end) of query channels. Width, symbol count, score bound and
// every target channel are kept from the whole pair. The caller must ensure start <= end <= the
// number of query channels.
FarrarPair query_slice(const FarrarPair &pair, std::size_t start, std::size_t end) {
    FarrarPair part;
    part.width = pair.width;
    part.symbol_count = pair.symbol_count;
    part.score_bound = pair.score_bound;
    part.query_channels.assign(pair.query_channels.begin() + start,
                               pair.query_channels.begin() + end);
    part.target_channels = pair.target_channels;
    return part;
}

} // namespace tarnwick
