// SWAR lanes: one 64-bit word used as 8, 4 or 2 signed lanes of 8, 16 or 32 bits, lane 0 in
// the low-order bits, and the word-at-a-time lane operations the striped kernels run on.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tarnwick::backend_swar {

using SwarWord = std::uint64_t;

// Geometry and masks of one lane type.
template <class T> struct SwarLanes {
    static_assert(std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> ||
                      std::is_same_v<T, std::int32_t>,
                  "SWAR lanes are 8, 16 or 32 bits wide");
    using Unsigned = std::make_unsigned_t<T>;
    static constexpr unsigned bits = sizeof(T) * 8;
    static constexpr unsigned lanes = 64 / bits;
    static constexpr SwarWord lane_mask = static_cast<Unsigned>(~Unsigned{0});
    static constexpr SwarWord broadcast_multiplier = ~SwarWord{0} / lane_mask;
    static constexpr SwarWord high = broadcast_multiplier << (bits - 1);
    static constexpr SwarWord low = ~high;
    static constexpr T lane_minimum = static_cast<T>(Unsigned{1} << (bits - 1));
};

template <class T> inline SwarWord swar_broadcast(std::int64_t v) {
    using L = SwarLanes<T>;
    return (static_cast<SwarWord>(v) & L::lane_mask) * L::broadcast_multiplier;
}

// Per lane (a + b) mod 2^w: the low w-1 bits add without a carry leaving the lane, then the
// top bit takes the XOR of both top bits and the carry that reached it.
template <class T> inline SwarWord swar_add(SwarWord a, SwarWord b) {
    using L = SwarLanes<T>;
    return ((a & L::low) + (b & L::low)) ^ ((a ^ b) & L::high);
}

// Every bit of a lane set where the lane's top bit is set in `top`.
template <class T> inline SwarWord swar_expand_top(SwarWord top) {
    using L = SwarLanes<T>;
    return (top - (top >> (L::bits - 1))) | top;
}

// Top bit of every lane of `a` that is zero.
template <class T> inline SwarWord swar_zero_lanes(SwarWord a) {
    using L = SwarLanes<T>;
    return ~(((a & L::low) + L::low) | a) & L::high;
}

// Top bit of every lane where a_k >= b_k as signed values. d = (a | HIGH) - (b & LOW) leaves
// in each lane's top bit t whether a's low bits reach b's (no borrow leaves a lane); where the
// signs differ the answer is b's sign instead: t ^ ((a ^ b) & (t ^ b)).
template <class T> inline SwarWord swar_greater_equal_top(SwarWord a, SwarWord b) {
    using L = SwarLanes<T>;
    const SwarWord d = (a | L::high) - (b & L::low);
    return (d ^ ((a ^ b) & (d ^ b))) & L::high;
}

// The same for lanes known to hold values of 0 or more: one subtraction decides. A lane of b
// with its top bit set borrows from the lane above only, so lower lanes stay exact.
template <class T> inline SwarWord swar_greater_equal_top_nonnegative(SwarWord a, SwarWord b) {
    using L = SwarLanes<T>;
    return ((a | L::high) - b) & L::high;
}

// Per lane a where `take_a_top` has the lane's top bit set, else b.
template <class T> inline SwarWord swar_select_top(SwarWord take_a_top, SwarWord a, SwarWord b) {
    return b ^ ((a ^ b) & swar_expand_top<T>(take_a_top));
}

// Lanes of `a` that hold the lane minimum stay there; the others get the wrapping sum.
template <class T> inline SwarWord swar_add_absorbing(SwarWord a, SwarWord b) {
    using L = SwarLanes<T>;
    const SwarWord minimum = swar_expand_top<T>(swar_zero_lanes<T>(a ^ L::high));
    return (swar_add<T>(a, b) & ~minimum) | (a & minimum);
}

template <class T> inline SwarWord swar_max(SwarWord a, SwarWord b) {
    return swar_select_top<T>(swar_greater_equal_top<T>(a, b), a, b);
}

// max(a, 0) per lane: negative lanes become 0.
template <class T> inline SwarWord swar_max_zero(SwarWord a) {
    using L = SwarLanes<T>;
    return a & ~swar_expand_top<T>(a & L::high);
}

// Lane k + 1 takes lane k; the top lane drops out and `fill` enters lane 0.
template <class T> inline SwarWord swar_shift_lanes(SwarWord a, std::int64_t fill) {
    using L = SwarLanes<T>;
    return (a << L::bits) | (static_cast<SwarWord>(fill) & L::lane_mask);
}

template <class T> inline bool swar_any_greater(SwarWord a, SwarWord b) {
    using L = SwarLanes<T>;
    return (~swar_greater_equal_top<T>(b, a) & L::high) != 0;
}

// A lane is positive when its top bit is clear and it is not zero.
template <class T> inline bool swar_any_positive(SwarWord a) {
    using L = SwarLanes<T>;
    return (~swar_zero_lanes<T>(a) & ~a & L::high) != 0;
}

template <class T> inline std::int64_t swar_lane(SwarWord a, unsigned k) {
    using L = SwarLanes<T>;
    return static_cast<T>(static_cast<typename L::Unsigned>(a >> (k * L::bits)));
}

template <class T> inline SwarWord swar_set_lane(SwarWord a, unsigned k, std::int64_t v) {
    using L = SwarLanes<T>;
    const unsigned shift = k * L::bits;
    return (a & ~(L::lane_mask << shift)) | ((static_cast<SwarWord>(v) & L::lane_mask) << shift);
}

// max(0, a_0, ..., a_(lanes-1)), sign-extended.
template <class T> inline std::int64_t swar_horizontal_max(SwarWord a) {
    std::int64_t best = 0;
    for (unsigned k = 0; k < SwarLanes<T>::lanes; ++k) {
        const std::int64_t v = swar_lane<T>(a, k);
        best = v > best ? v : best;
    }
    return best;
}

// Word i of a row of lane values.
template <class T> inline SwarWord swar_load(const T *row, std::size_t i) {
    SwarWord w;
    std::memcpy(&w, row + i * SwarLanes<T>::lanes, sizeof w);
    return w;
}

template <class T> inline void swar_store(T *row, std::size_t i, SwarWord w) {
    std::memcpy(row + i * SwarLanes<T>::lanes, &w, sizeof w);
}

} // namespace tarnwick::backend_swar
