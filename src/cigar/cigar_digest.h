// The 64-bit digest of CIGAR text returned by the digest entries.
#pragma once

#include <cstdint>
#include <string_view>

namespace tarnwick {

// FNV-1a over the bytes from a fixed start value, then the length folded in the same way.
inline std::uint64_t cigar_digest(std::string_view text) {
    constexpr std::uint64_t prime = 0x100000001b3ULL;
    std::uint64_t x = 0x14650fb0739d0383ULL;
    for (const char c : text)
        x = (x ^ static_cast<std::uint8_t>(c)) * prime;
    return (x ^ static_cast<std::uint64_t>(text.size())) * prime;
}

} // namespace tarnwick
