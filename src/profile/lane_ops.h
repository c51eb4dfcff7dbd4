// The lane operations of one instruction set bound to one lane type: the vocabulary every
// striped kernel is written in. `Ops` is a backend's SimdOps, `T` the signed lane type; the
// buffers hold the unsigned lane values of the same width, read as two's-complement scores.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#ifndef TARNWICK_SIMD_OP
#define TARNWICK_SIMD_OP [[gnu::always_inline]] static inline
#endif

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including lane_ops.h"
#endif

namespace tarnwick::TARNWICK_ISA {

template <class Ops, class T> struct LaneOps {
    static_assert(std::is_signed_v<T>, "lanes are signed scores");
    using Lane = T;
    using Unsigned = std::make_unsigned_t<T>;
    using Vec = typename Ops::Vec;
    using Mask = typename Ops::Mask;
    static constexpr int lanes = Ops::template lanes<T>;
    // The lane minimum: minus infinity of the global kernels.
    static constexpr T minimum = std::numeric_limits<T>::min();
    static constexpr T maximum = std::numeric_limits<T>::max();

    TARNWICK_SIMD_OP Vec load(const void *p) {
        return Ops::template load<T>(static_cast<const T *>(p));
    }
    TARNWICK_SIMD_OP void store(void *p, Vec v) { Ops::template store<T>(static_cast<T *>(p), v); }
    TARNWICK_SIMD_OP Vec loadu(const void *p) {
        return Ops::template loadu<T>(static_cast<const T *>(p));
    }
    TARNWICK_SIMD_OP void storeu(void *p, Vec v) {
        Ops::template storeu<T>(static_cast<T *>(p), v);
    }
    TARNWICK_SIMD_OP Vec zero() { return Ops::zero(); }
    TARNWICK_SIMD_OP Vec broadcast(T x) { return Ops::template broadcast<T>(x); }
    TARNWICK_SIMD_OP Vec add(Vec a, Vec b) { return Ops::template add<T>(a, b); }
    TARNWICK_SIMD_OP Vec sub(Vec a, Vec b) { return Ops::template sub<T>(a, b); }
    TARNWICK_SIMD_OP Vec max(Vec a, Vec b) { return Ops::template max<T>(a, b); }
    TARNWICK_SIMD_OP Vec min(Vec a, Vec b) { return Ops::template min<T>(a, b); }
    // 8- and 16-bit lanes: a - b on unsigned values, held at 0.
    TARNWICK_SIMD_OP Vec sub_unsigned_saturate(Vec a, Vec b) {
        return Ops::template sub_unsigned_saturate<T>(a, b);
    }
    // a + b held at the lane range on 8- and 16-bit lanes, so that a run on lanes narrower than
    // its scores meets the lane maximum instead of wrapping; wider lanes wrap.
    TARNWICK_SIMD_OP Vec add_saturate(Vec a, Vec b) {
        if constexpr (sizeof(T) <= 2)
            return Ops::template add_signed_saturate<T>(a, b);
        else
            return add(a, b);
    }
    TARNWICK_SIMD_OP Mask gt(Vec a, Vec b) { return Ops::template gt<T>(a, b); }
    TARNWICK_SIMD_OP Mask eq(Vec a, Vec b) { return Ops::template eq<T>(a, b); }
    TARNWICK_SIMD_OP Vec select(Mask m, Vec a, Vec b) { return Ops::template select<T>(m, a, b); }
    TARNWICK_SIMD_OP bool any(Mask m) { return Ops::any(m); }
    TARNWICK_SIMD_OP bool any_gt(Vec a, Vec b) { return Ops::template any_gt<T>(a, b); }
    TARNWICK_SIMD_OP Mask mask_and(Mask a, Mask b) { return Ops::mask_and(a, b); }
    TARNWICK_SIMD_OP Mask mask_or(Mask a, Mask b) { return Ops::mask_or(a, b); }
    TARNWICK_SIMD_OP Vec bits_and(Vec a, Vec b) { return Ops::bits_and(a, b); }
    TARNWICK_SIMD_OP Vec bits_or(Vec a, Vec b) { return Ops::bits_or(a, b); }
    TARNWICK_SIMD_OP Vec bits_and_not(Vec a, Vec b) { return Ops::bits_and_not(a, b); }
    // Lane k of the mask in bit k.
    TARNWICK_SIMD_OP std::uint32_t lane_bits(Mask m) { return Ops::template lane_bits<T>(m); }
    // Lane k takes lane k - 1; lane 0 takes the top lane of `fill`.
    TARNWICK_SIMD_OP Vec shift_up(Vec v, Vec fill) { return Ops::template shift_up<T>(v, fill); }
    TARNWICK_SIMD_OP Vec shift_up(Vec v) { return shift_up(v, zero()); }
    // Lane k takes lane k - N; the N low lanes take `fill` (a broadcast value), or zero.
    template <int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v, Vec fill) {
        return Ops::template shift_up_lanes<T, N>(v, fill);
    }
    template <int N> TARNWICK_SIMD_OP Vec shift_up_lanes(Vec v) {
        return Ops::template shift_up_lanes<T, N>(v);
    }
    // The low byte of every lane, lane k to p[k]; lane values lie in 0 .. 127.
    TARNWICK_SIMD_OP void store_lane_bytes(std::uint8_t *p, Vec v) {
        Ops::template store_lane_bytes<T>(p, v);
    }
    TARNWICK_SIMD_OP T extract(Vec v, int lane) { return Ops::template extract<T>(v, lane); }
    TARNWICK_SIMD_OP T hmax(Vec v) { return Ops::template hmax<T>(v); }
    // a + b, except that a lane holding the minimum stays the minimum: minus infinity absorbs.
    TARNWICK_SIMD_OP Vec add_absorbing(Vec a, Vec b) {
        const Vec low = broadcast(minimum);
        return select(eq(a, low), low, add(a, b));
    }
    // The same for b <= 0, where a signed saturating addition does it on 8- and 16-bit lanes.
    TARNWICK_SIMD_OP Vec add_absorbing_nonpositive(Vec a, Vec b) {
        if constexpr (sizeof(T) <= 2)
            return Ops::template add_signed_saturate<T>(a, b);
        else
            return add_absorbing(a, b);
    }
};

} // namespace tarnwick::TARNWICK_ISA
