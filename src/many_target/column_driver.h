// Walks the target groups of a many-target kernel two at a time, so that the column chains of
// two independent groups are in flight together, with eight target bytes read per lane at once.
#pragma once

#include <cstdint>
#include <utility>

#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// Runs columns j .. end - 1 of group a (and of group b when Two). Lanes::column<Masked> takes the
// byte symbols of the column and the column index with its top bit flipped; Masked columns may
// lie past some lane's end, unmasked ones are below every lane's length. Returns true as soon
// as a group may stop early (checked every eight columns; running on is harmless).
template <class Ops, bool Masked, bool Two, class Lanes>
[[gnu::always_inline]] inline bool run_columns(std::uint64_t &j, std::uint64_t end,
                                               const ColumnBytes &bytes_a, Lanes &a,
                                               const ColumnBytes &bytes_b, Lanes &b) {
    using Vec = typename Ops::Vec;
    const Vec low_byte = Ops::broadcast(0xFF);
    const Vec one = Ops::broadcast(1);
    while (j < end) {
        const std::uint64_t n = end - j < 8 ? end - j : 8;
        Vec next_a = bytes_a.template at<Ops>(j);
        Vec next_b = Two ? bytes_b.template at<Ops>(j) : next_a;
        Vec column = Ops::broadcast(j ^ (std::uint64_t{1} << 63));
        auto step = [&] {
            a.template column<Masked>(Ops::and_(next_a, low_byte), column);
            next_a = Ops::shr8(next_a);
            if constexpr (Two) {
                b.template column<Masked>(Ops::and_(next_b, low_byte), column);
                next_b = Ops::shr8(next_b);
            }
            if constexpr (Masked)
                column = Ops::add(column, one);
        };
        if (n == 8) {
            // Byte c of each lane straight from the loaded words, one shuffle per column.
            auto picked = [&]<int... C>(std::integer_sequence<int, C...>) {
                auto one_column = [&]<int Cc>(std::integral_constant<int, Cc>) {
                    a.template column<Masked>(Ops::template lane_byte<Cc>(next_a), column);
                    if constexpr (Two)
                        b.template column<Masked>(Ops::template lane_byte<Cc>(next_b), column);
                    if constexpr (Masked)
                        column = Ops::add(column, one);
                };
                (one_column(std::integral_constant<int, C>{}), ...);
            };
            picked(std::make_integer_sequence<int, 8>{});
        } else {
            for (std::uint64_t c = 0; c < n; ++c)
                step();
        }
        j += n;
        if (a.stopped(j) || (Two && b.stopped(j)))
            return true;
    }
    return false;
}

// The columns of one group from j on: unmasked below its shortest target, masked to its longest.
template <class Ops, class Lanes>
[[gnu::always_inline]] inline void finish_columns(std::uint64_t j, const TargetGroup &group,
                                                  const ColumnBytes &bytes, Lanes &lanes) {
    if (lanes.stopped(j))
        return;
    if (!run_columns<Ops, false, false>(j, group.shortest, bytes, lanes, bytes, lanes))
        run_columns<Ops, true, false>(j, group.longest, bytes, lanes, bytes, lanes);
}

// Every group of the call through Lanes (constructed from the setup, the group and its first
// target index; `write` stores its results), in pairs while two groups remain when
// Lanes::paired (a short column step whose chain a second group hides), else one by one. A pair
// runs together below both shortest targets unmasked, then masked to the shorter longest target;
// each group finishes its own columns alone.
template <class Ops, class Lanes>
void run_target_groups(const typename Lanes::Setup &setup, const std::uint8_t *const *target_data,
                       const std::uint64_t *target_lengths, std::uint64_t count,
                       typename Lanes::Out *out) {
    std::uint64_t start = 0;
    for (; Lanes::paired && start + 4 < count; start += 8) {
        TargetGroup group_a, group_b;
        load_target_group(target_data, target_lengths, count, start, group_a);
        load_target_group(target_data, target_lengths, count, start + 4, group_b);
        const ColumnBytes bytes_a(group_a), bytes_b(group_b);
        Lanes a(setup, group_a, start), b(setup, group_b, start + 4);
        std::uint64_t j = 0;
        const std::uint64_t inner =
            group_a.shortest < group_b.shortest ? group_a.shortest : group_b.shortest;
        const std::uint64_t joint =
            group_a.longest < group_b.longest ? group_a.longest : group_b.longest;
        if (!run_columns<Ops, false, true>(j, inner, bytes_a, a, bytes_b, b))
            run_columns<Ops, true, true>(j, joint, bytes_a, a, bytes_b, b);
        finish_columns<Ops>(j, group_a, bytes_a, a);
        finish_columns<Ops>(j, group_b, bytes_b, b);
        a.write(setup, group_a, start, out);
        b.write(setup, group_b, start + 4, out);
    }
    for (; start < count; start += 4) {
        TargetGroup group;
        load_target_group(target_data, target_lengths, count, start, group);
        const ColumnBytes bytes(group);
        Lanes lanes(setup, group, start);
        finish_columns<Ops>(0, group, bytes, lanes);
        lanes.write(setup, group, start, out);
    }
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
