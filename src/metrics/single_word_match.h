// Match words of a query of 1 to 64 symbols: bit i of a symbol's word is set where query[i] is it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace tarnwick {

// Bytes index a 256-word array; wider tokens use an open-addressed table of 128 slots, which
// always has room for the at most 64 distinct symbols of the query. A slot whose word is 0 is
// free, since every stored symbol has at least one bit set.
template <class T> class SingleWordMatchTable {
    static_assert(std::is_unsigned_v<T>, "tokens are unsigned");

  public:
    SingleWordMatchTable(const T *query, std::size_t m) {
        for (std::size_t i = 0; i < m; ++i)
            insert(query[i], std::uint64_t{1} << i);
    }

    std::uint64_t get(T symbol) const {
        if constexpr (sizeof(T) == 1) {
            return words_[symbol];
        } else {
            for (std::size_t slot = home(symbol);; slot = (slot + 1) & (slot_count - 1)) {
                if (words_[slot] == 0 || keys_[slot] == symbol)
                    return words_[slot];
            }
        }
    }

  private:
    static constexpr std::size_t slot_count = sizeof(T) == 1 ? 256 : 128;

    static std::size_t home(T symbol) {
        // Fibonacci hashing: the top 7 bits of the product spread dense and strided codes alike.
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(symbol) * 0x9E3779B97F4A7C15ull) >> 57);
    }

    void insert(T symbol, std::uint64_t bit) {
        if constexpr (sizeof(T) == 1) {
            words_[symbol] |= bit;
        } else {
            std::size_t slot = home(symbol);
            while (words_[slot] != 0 && keys_[slot] != symbol)
                slot = (slot + 1) & (slot_count - 1);
            keys_[slot] = symbol;
            words_[slot] |= bit;
        }
    }

    std::array<std::uint64_t, slot_count> words_{};
    std::array<T, sizeof(T) == 1 ? 1 : slot_count> keys_{};
};

} // namespace tarnwick
