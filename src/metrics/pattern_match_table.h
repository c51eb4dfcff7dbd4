// Per-symbol match bit vectors of a query: bit (i mod 64) of word (i div 64) is set where
// query[i] holds the symbol. Include only from baseline-compiled files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace tarnwick {

// One word per byte value, for byte queries of 1 to 64 symbols; lives in the caller's frame.
struct ByteMatchWords {
    std::uint64_t words[256];

    ByteMatchWords(const std::uint8_t *query, std::size_t m) {
        std::memset(words, 0, sizeof words);
        for (std::size_t i = 0; i < m; ++i)
            words[query[i]] |= std::uint64_t{1} << i;
    }
    std::uint64_t operator[](std::uint8_t symbol) const { return words[symbol]; }
};

// W = ceil(m / 64) words per symbol. Bytes use a dense 256 x W table (row by symbol); wider
// tokens keep one small open-addressing map per block of 64 positions, so the table stays
// O(m) however many distinct symbols the query holds. A symbol the query lacks reads 0.
template <class T> class PatternMatchTable {
  public:
    PatternMatchTable(const T *query, std::size_t m) : blocks_((m + 63) / 64) {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            dense_.assign(256 * blocks_, 0);
            for (std::size_t i = 0; i < m; ++i)
                dense_[query[i] * blocks_ + i / 64] |= std::uint64_t{1} << (i % 64);
        } else {
            slots_.assign(slots_per_block * blocks_, Slot{});
            for (std::size_t i = 0; i < m; ++i)
                insert(i / 64, query[i], std::uint64_t{1} << (i % 64));
        }
    }

    std::size_t blocks() const { return blocks_; }

    std::uint64_t get(std::size_t block, T symbol) const {
        if constexpr (std::is_same_v<T, std::uint8_t>)
            return dense_[symbol * blocks_ + block];
        else
            return slots_[block * slots_per_block + find(block, symbol)].word;
    }

  private:
    // A block holds at most 64 distinct symbols, so 128 slots keep the load at 1/2 or less.
    static constexpr std::size_t slots_per_block = 128;
    struct Slot {
        T key = 0;
        std::uint64_t word = 0; // 0 marks a free slot: a stored symbol has at least one bit
    };

    // Probe sequence i -> 5i + 1 + perturb (mod 128), perturb shifting down to 0, visits
    // every slot, so a lookup ends at the symbol or at a free slot.
    std::size_t find(std::size_t block, T key) const {
        const Slot *slots = &slots_[block * slots_per_block];
        std::size_t i = static_cast<std::size_t>(key) % slots_per_block;
        if (slots[i].word == 0 || slots[i].key == key)
            return i;
        std::uint64_t perturb = key;
        while (true) {
            i = (i * 5 + perturb + 1) % slots_per_block;
            if (slots[i].word == 0 || slots[i].key == key)
                return i;
            perturb >>= 5;
        }
    }

    void insert(std::size_t block, T key, std::uint64_t bit) {
        Slot &slot = slots_[block * slots_per_block + find(block, key)];
        slot.key = key;
        slot.word |= bit;
    }

    std::size_t blocks_;
    std::vector<std::uint64_t> dense_;
    std::vector<Slot> slots_;
};

// Two sides without their common prefix and the common suffix of what remains.
template <class T> struct StrippedPair {
    const T *query;
    std::size_t m;
    const T *target;
    std::size_t n;
};

template <class T>
StrippedPair<T> strip_common_affix(const T *a, std::size_t m, const T *b, std::size_t n) {
    std::size_t p = 0;
    while (p < m && p < n && a[p] == b[p])
        ++p;
    std::size_t s = 0;
    while (s < m - p && s < n - p && a[m - 1 - s] == b[n - 1 - s])
        ++s;
    return {a + p, m - p - s, b + p, n - p - s};
}

} // namespace tarnwick
