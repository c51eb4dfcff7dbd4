// Checks of one instruction set's lane operations, aligned vectors and striped profiles,
// compiled once per set; the baseline test file calls them only where the processor runs them.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "../check.h"
#include "profile/aligned_vector.h"
#include "profile/lane_ops.h"
#include "profile/striped_profile.h"

namespace tarnwick::TARNWICK_ISA::lane_checks {

template <class Ops, class T> void check_lane_type() {
    using L = LaneOps<Ops, T>;
    constexpr int n = L::lanes;
    using U = typename L::Unsigned;
    alignas(32) U values[n];
    for (int k = 0; k < n; ++k)
        values[k] = static_cast<U>(k + 1);
    const auto v = L::load(values);

    // Shift up across the 128-bit halves, with a fill value and with zero.
    const auto shifted = L::shift_up(v, L::broadcast(T(-7)));
    CHECK(L::extract(shifted, 0) == T(-7));
    for (int k = 1; k < n; ++k)
        CHECK(L::extract(shifted, k) == T(k));
    CHECK(L::extract(L::shift_up(v), 0) == 0);
    // Shifts by several lanes, across the halves, with a broadcast fill and with zero.
    auto check_shift = [&](auto by) {
        constexpr int s = decltype(by)::value;
        const auto moved = L::template shift_up_lanes<s>(v, L::broadcast(T(-9)));
        for (int k = 0; k < n; ++k)
            CHECK(L::extract(moved, k) == (k < s ? T(-9) : T(k - s + 1)));
        CHECK(L::extract(L::template shift_up_lanes<s>(v), s - 1) == 0);
    };
    check_shift(std::integral_constant<int, 1>{});
    check_shift(std::integral_constant<int, n / 4>{});
    check_shift(std::integral_constant<int, n / 2>{});
    if constexpr (n > 4)
        check_shift(std::integral_constant<int, n / 2 + n / 4>{});
    check_shift(std::integral_constant<int, n - 1>{});
    // Saturating additions and subtractions where the kernels keep values at a bound.
    const T low_lane = std::numeric_limits<T>::min();
    CHECK(L::extract(L::add_absorbing_nonpositive(L::broadcast(low_lane), L::broadcast(T(-3))),
                     0) == low_lane);
    CHECK(L::extract(L::add_absorbing_nonpositive(v, L::broadcast(T(-1))), 3) == T(3));
    if constexpr (sizeof(T) <= 2)
        CHECK(L::extract(L::sub_unsigned_saturate(L::broadcast(T(2)), L::broadcast(T(5))), 1) == 0);

    // Wrapping add, signed max and min, compares and selects.
    const T top = std::numeric_limits<T>::max(), low = std::numeric_limits<T>::min();
    CHECK(L::extract(L::add(L::broadcast(top), L::broadcast(T(1))), n - 1) == low);
    const auto neg = L::broadcast(T(-3));
    CHECK(L::extract(L::max(neg, v), 2) == T(3) && L::extract(L::min(neg, v), 2) == T(-3));
    CHECK(L::extract(L::max(L::broadcast(low), neg), 0) == T(-3));
    CHECK(L::any_gt(v, L::broadcast(T(n - 1))) && !L::any_gt(v, L::broadcast(T(n))));
    const auto picked = L::select(L::gt(v, L::broadcast(T(n / 2))), L::zero(), v);
    CHECK(L::extract(picked, n / 2 - 1) == T(n / 2) && L::extract(picked, n - 1) == 0);

    // Minus infinity absorbs additions; other lanes add.
    values[1] = static_cast<U>(low);
    const auto absorbed = L::add_absorbing(L::load(values), L::broadcast(T(-1)));
    CHECK(L::extract(absorbed, 1) == low && L::extract(absorbed, 0) == 0);
    CHECK(L::extract(L::add_absorbing(L::load(values), L::broadcast(T(5))), 1) == low);

    // Horizontal max wherever the largest lane sits, and of an all-negative vector.
    for (int at = 0; at < n; ++at) {
        for (int k = 0; k < n; ++k)
            values[k] = static_cast<U>(T(-100 + k % 3));
        values[at] = static_cast<U>(T(-50));
        CHECK(L::hmax(L::load(values)) == T(-50));
    }
    CHECK(L::hmax(L::broadcast(low)) == low);

    // Narrowing to bytes: lane k's value in byte k, nothing written past the lanes.
    for (int k = 0; k < n; ++k)
        values[k] = static_cast<U>((k * 5 + 1) % 128);
    std::uint8_t bytes[33];
    std::memset(bytes, 0xEE, sizeof(bytes));
    L::store_lane_bytes(bytes, L::load(values));
    bool narrowed = bytes[n] == 0xEE;
    for (int k = 0; k < n; ++k)
        narrowed = narrowed && bytes[k] == (k * 5 + 1) % 128;
    CHECK(narrowed);
}

template <class T> void check_aligned_vector() {
    for (std::size_t n = 1; n < 70; n += 7) {
        AlignedVector<T> v(n, T(1));
        CHECK(reinterpret_cast<std::uintptr_t>(v.data()) % 64 == 0);
    }
    AlignedVector<T> v;
    v.resize(12);
    bool zero = true;
    for (T x : v)
        zero = zero && x == 0;
    CHECK(zero && v.size() == 12);
    const T *buffer = v.data();
    v[7] = 9;
    v.resize(4);
    CHECK(v.data() == buffer && v.capacity() >= 12);
    v.resize(12);
    CHECK(v[7] == 0);
    AlignedVector<T> none(0, T(3));
    CHECK(none.data() == nullptr);
}

inline void check_profiles() {
    // 8-bit lanes, five query symbols: one segment, lane k stands for position k.
    const std::uint8_t query[] = {'a', 'b', 'c', 'd', 'a'};
    const std::uint8_t rows[] = {'a', 'z'};
    auto p = build_striped_profile<std::uint8_t>(query, 5, rows, 2, 2, std::uint8_t(-1), 1);
    CHECK(p.size() == 64 && p[0] == 2 && p[4] == 2 && p[1] == 0xFF && p[5] == 0xFF);
    bool mismatch_row = true;
    for (std::size_t k = 32; k < 64; ++k)
        mismatch_row = mismatch_row && p[k] == 0xFF;
    CHECK(mismatch_row);

    // 16-bit lanes, 40 positions: three segments; segment i lane k is position i + 3k, and the
    // tail positions 40..47 hold the mismatch score.
    std::uint8_t long_query[40];
    for (int i = 0; i < 40; ++i)
        long_query[i] = 'x';
    const std::uint8_t x_row[] = {'x'};
    auto q = build_striped_profile<std::uint16_t>(long_query, 40, x_row, 1, 1, 0, 3);
    int matches = 0;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 16; ++k)
            matches += q[i * 16 + k] == 1 && i + 3 * k < 40;
    CHECK(q.size() == 48 && matches == 40 && q[14] == 0 && q[15] == 0 && q[16 + 13] == 0);

    // Per-position rows repeat symbols; a row per symbol is written once and copied.
    const std::uint8_t target[] = {'a', 'q', 'a'};
    auto r = build_striped_profile<std::uint8_t>(query, 5, target, 3, 2, 0, 1);
    CHECK(std::memcmp(r.data(), r.data() + 64, 32) == 0 && r[32] == 0 && r[64 + 4] == 2);

    // Windowed: 150 copies of one symbol give three windows of one row each.
    std::uint8_t same[150];
    std::memset(same, 'a', sizeof(same));
    auto w = build_windowed_profile<std::uint8_t>(query, 5, same, 150, 2, 0, 1, 0);
    CHECK(w.profile.size() == 96 && w.row_offsets.size() == 150);
    CHECK(w.row_offsets[63] == 0 && w.row_offsets[64] == 32 && w.row_offsets[149] == 64);
    // Window 1 is the per-position form.
    auto one = build_windowed_profile<std::uint8_t>(query, 5, target, 3, 2, 0, 1, 1);
    CHECK(one.profile == r && one.row_offsets[2] == 64);
    // An empty query has no segments: nothing is built.
    auto empty = build_windowed_profile<std::uint8_t>(query, 0, target, 3, 2, 0, 0, 64);
    CHECK(empty.profile.empty() && empty.row_offsets.empty());
}

template <class Ops> void run() {
    check_lane_type<Ops, std::int8_t>();
    check_lane_type<Ops, std::int16_t>();
    check_lane_type<Ops, std::int32_t>();
    check_lane_type<Ops, std::int64_t>();
    check_aligned_vector<std::uint8_t>();
    check_aligned_vector<std::uint16_t>();
    check_aligned_vector<std::uint32_t>();
    check_aligned_vector<std::uint64_t>();
    check_profiles();
}

} // namespace tarnwick::TARNWICK_ISA::lane_checks
