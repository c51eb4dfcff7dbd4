// The target group: four consecutive targets, one per 64-bit lane, the unit of work of every
// many-target kernel.
#pragma once

#include <cstdint>
#include <cstring>

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including kernel headers"
#endif

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// Lanes past the last target hold a null pointer and length 0; they run along with the others
// but nothing is reported for them.
struct TargetGroup {
    const std::uint8_t *data[4];
    alignas(32) std::uint64_t lengths[4];
    std::uint64_t lanes; // lanes that hold a target, 1 to 4
    std::uint64_t longest;
    std::uint64_t shortest; // over all four lanes: below it every lane is inside its target
};

// Fills `group` from targets start, start + 1, ... (at most four, at most count - start).
inline void load_target_group(const std::uint8_t *const *target_data,
                              const std::uint64_t *target_lengths, std::uint64_t count,
                              std::uint64_t start, TargetGroup &group) {
    const std::uint64_t left = count - start;
    group.lanes = left < 4 ? left : 4;
    group.longest = 0;
    group.shortest = ~std::uint64_t{0};
    for (std::uint64_t k = 0; k < 4; ++k) {
        const bool holds = k < group.lanes;
        group.data[k] = holds ? target_data[start + k] : nullptr;
        group.lengths[k] = holds ? target_lengths[start + k] : 0;
        if (group.lengths[k] > group.longest)
            group.longest = group.lengths[k];
        if (group.lengths[k] < group.shortest)
            group.shortest = group.lengths[k];
    }
}

// Eight target bytes per lane at a time, read without a byte past any target's end: a lane
// whose target has at least eight bytes reads the last eight when fewer remain and shifts the
// wanted ones down; a shorter target is copied once into a zero-padded word. In a lane whose
// target has ended the bytes are arbitrary, so kernels that read them must not let them count.
struct ColumnBytes {
    const std::uint8_t *base[4];
    std::uint64_t last_start[4];
    std::uint64_t short_words[4];

    explicit ColumnBytes(const TargetGroup &group) {
        for (int k = 0; k < 4; ++k) {
            const std::uint64_t n = group.lengths[k];
            short_words[k] = 0;
            if (n >= 8) {
                base[k] = group.data[k];
                last_start[k] = n - 8;
            } else {
                if (n != 0)
                    std::memcpy(&short_words[k], group.data[k], n);
                base[k] = reinterpret_cast<const std::uint8_t *>(&short_words[k]);
                last_start[k] = 0;
            }
        }
    }
    ColumnBytes(const ColumnBytes &) = delete; // base may point into the object itself

    // Bytes j .. j + 7 of lane k, byte j lowest.
    [[gnu::always_inline]] std::uint64_t lane_word(int k, std::uint64_t j) const {
        const std::uint64_t from = j < last_start[k] ? j : last_start[k];
        std::uint64_t word;
        std::memcpy(&word, base[k] + from, 8);
        return word >> (((j - from) * 8) & 63);
    }

    template <class Ops> [[gnu::always_inline]] typename Ops::Vec at(std::uint64_t j) const {
        return Ops::set(lane_word(0, j), lane_word(1, j), lane_word(2, j), lane_word(3, j));
    }
};

// Per-lane bound of the cutoff test: cutoff + length - 1 for a target, cutoff for an empty one,
// saturating so that a bound near 2^64 stays a bound no distance reaches.
inline std::uint64_t initial_cutoff_bound(std::uint64_t cutoff, std::uint64_t length) {
    if (length == 0)
        return cutoff;
    const std::uint64_t bound = cutoff + (length - 1);
    return bound < cutoff ? ~std::uint64_t{0} : bound;
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
