// Seeded random symbol strings over small alphabets, at every token width, for the metric tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace native_test {

// Lengths that straddle the one-word and two-word switch points.
inline const std::vector<std::size_t> &metric_lengths() {
    static const std::vector<std::size_t> lengths = {0,  1,  2,  3,  4,  5,   7,   8,   15,  31,
                                                     32, 33, 63, 64, 65, 100, 127, 128, 129, 200};
    return lengths;
}

// An alphabet of `size` symbols spread over the whole range of T (the largest value included),
// so that the byte tables see high bytes and the wider tables see sparse keys.
template <class T> std::vector<T> spread_alphabet(std::size_t size) {
    std::vector<T> alphabet;
    for (std::size_t k = 0; k < size; ++k) {
        const std::uint64_t spread = (k + 1) * 0x9E3779B97F4A7C15ull;
        alphabet.push_back(k == 0 ? static_cast<T>(~T{0}) : static_cast<T>(spread >> 3));
    }
    return alphabet;
}

template <class T>
std::vector<T> random_symbols(std::mt19937_64 &rng, const std::vector<T> &alphabet,
                              std::size_t length) {
    std::vector<T> out(length);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (auto &symbol : out)
        symbol = alphabet[pick(rng)];
    return out;
}

// A copy of `source` with a few adjacent swaps, insertions, deletions and substitutions, so that
// transpositions (also separated by edits) are common.
template <class T>
std::vector<T> mutate_symbols(std::mt19937_64 &rng, const std::vector<T> &alphabet,
                              std::vector<T> source) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    const std::size_t edits = 1 + source.size() / 8;
    for (std::size_t e = 0; e < edits; ++e) {
        const std::size_t at = source.empty() ? 0 : rng() % source.size();
        switch (rng() % 4) {
        case 0:
            if (at + 1 < source.size())
                std::swap(source[at], source[at + 1]);
            break;
        case 1:
            source.insert(source.begin() + static_cast<std::ptrdiff_t>(at), alphabet[pick(rng)]);
            break;
        case 2:
            if (!source.empty())
                source.erase(source.begin() + static_cast<std::ptrdiff_t>(at));
            break;
        default:
            if (!source.empty())
                source[at] = alphabet[pick(rng)];
        }
    }
    return source;
}

// Calls f(query, target) on seeded pairs: every pair of lengths from metric_lengths() over
// alphabets of 2, 4 and 16 symbols, and mutated copies of the queries.
template <class T, class F> void for_each_symbol_pair(std::uint64_t seed, F &&f) {
    std::mt19937_64 rng(seed);
    for (const std::size_t alphabet_size : {2, 4, 16}) {
        const auto alphabet = spread_alphabet<T>(alphabet_size);
        for (const std::size_t m : metric_lengths()) {
            for (const std::size_t n : metric_lengths()) {
                const auto query = random_symbols(rng, alphabet, m);
                f(query, random_symbols(rng, alphabet, n));
                if (n == m)
                    f(query, mutate_symbols(rng, alphabet, query));
            }
        }
    }
}

} // namespace native_test
