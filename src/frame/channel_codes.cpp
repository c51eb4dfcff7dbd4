// Symbol maps of channel sequences.
#include "frame/channel_codes.h"

#include <algorithm>

namespace tarnwick {

namespace {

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
    std::fill(rows, rows + 256, std::uint16_t{0xFFFF});
    std::vector<std::uint8_t> symbols;
    symbols.reserve(std::min<std::size_t>(count, 256));
    map_codes(codes, count, rows, symbols);
    return symbols;
}

std::vector<std::uint8_t> build_symbol_map(const std::vector<std::vector<std::uint8_t>> &codes,
                                           std::uint16_t *rows) {
    std::fill(rows, rows + 256, std::uint16_t{0xFFFF});
    std::vector<std::uint8_t> symbols;
    symbols.reserve(256);
    for (const std::vector<std::uint8_t> &sequence : codes)
        map_codes(sequence.data(), sequence.size(), rows, symbols);
    return symbols;
}

} // namespace tarnwick
