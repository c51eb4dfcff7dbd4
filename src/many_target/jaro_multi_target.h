// Jaro similarity of one byte query against many byte targets (both at most 256 bytes), four
// targets per vector; query positions are bits of W words, target positions bits of T words.
#pragma once

#include <cstdint>

#include "many_target/target_group.h"

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// For each query word k, entry k * 257 + b holds the positions of word k that hold byte b;
// entry k * 257 + 256 is always 0 and is what a lane past its target's end looks up.
struct JaroMatchTable {
    alignas(64) std::uint64_t entries[4 * 257];
};

inline void build_jaro_match_table(const std::uint8_t *query, std::uint64_t query_length, int words,
                                   JaroMatchTable &table) {
    for (int e = 0; e < words * 257; ++e)
        table.entries[e] = 0;
    for (std::uint64_t i = 0; i < query_length; ++i)
        table.entries[(i / 64) * 257 + query[i]] |= std::uint64_t{1} << (i % 64);
}

// Number of 64-bit words that hold n positions (1 for n = 0).
inline int jaro_length_class(std::uint64_t n) {
    return n <= 64 ? 1 : static_cast<int>((n + 63) / 64);
}

// ((c / m + c / n) + (c - t) / c) / 3 from the matched positions, or the empty-input values.
template <int W, int T>
inline double jaro_from_matches(const std::uint8_t *query, std::uint64_t query_length,
                                const std::uint8_t *target, std::uint64_t target_length,
                                const std::uint64_t *used, const std::uint64_t *matched) {
    if (query_length == 0 && target_length == 0)
        return 1.0;
    if (query_length == 0 || target_length == 0)
        return 0.0;
    std::uint64_t c = 0;
    for (int k = 0; k < W; ++k)
        c += static_cast<std::uint64_t>(__builtin_popcountll(used[k]));
    if (c == 0)
        return 0.0;
    // The k-th matched query position pairs with the k-th matched target position.
    std::uint64_t mismatches = 0;
    int qk = 0, tk = 0;
    std::uint64_t qbits = used[0], tbits = matched[0];
    for (std::uint64_t pair = 0; pair < c; ++pair) {
        // c bits are set in each set of words, so the cursors never run past the last word.
        while (qbits == 0 && qk + 1 < W)
            qbits = used[++qk];
        while (tbits == 0 && tk + 1 < T)
            tbits = matched[++tk];
        const std::uint64_t i = 64 * static_cast<std::uint64_t>(qk) + __builtin_ctzll(qbits);
        const std::uint64_t j = 64 * static_cast<std::uint64_t>(tk) + __builtin_ctzll(tbits);
        mismatches += query[i] != target[j];
        qbits &= qbits - 1;
        tbits &= tbits - 1;
    }
    const std::uint64_t t = mismatches / 2;
    const double cd = static_cast<double>(c);
    return ((cd / static_cast<double>(query_length) + cd / static_cast<double>(target_length)) +
            (cd - static_cast<double>(t)) / cd) /
           3.0;
}

// One target group against the table: each target position, in ascending order, takes the
// lowest still unmatched query position within the window holding the same byte. Writes
// out[0 .. lanes).
template <class Ops, int W, int T>
void jaro_multi_target_block(const JaroMatchTable &table, const std::uint8_t *query,
                             std::uint64_t query_length, const std::uint8_t *const *group_data,
                             const std::uint64_t *group_lengths, std::uint64_t lanes, double *out) {
    using Vec = typename Ops::Vec;
    TargetGroup group;
    load_target_group(group_data, group_lengths, lanes, 0, group);
    const Vec one = Ops::broadcast(1);
    const Vec all = Ops::ones();
    const Vec word_bits = Ops::broadcast(64);
    const Vec query_length_v = Ops::broadcast(query_length);
    const Vec length = Ops::load(group.lengths);
    // w = max(m, n) / 2 - 1, and 0 below a longer length of 2.
    const Vec window = Ops::sub_sat_small(Ops::shr1(Ops::max_u(query_length_v, length)), one);
    const Vec window_end = Ops::add(window, one);

    Vec used[W], matched[T];
    for (int k = 0; k < W; ++k)
        used[k] = Ops::zero();
    for (int k = 0; k < T; ++k)
        matched[k] = Ops::zero();

    // Target bytes come eight per lane at a time; a lane past its end looks up entry 256.
    const ColumnBytes bytes(group);
    const Vec length_f = Ops::flip_top(length);
    const Vec low_byte = Ops::broadcast(0xFF);
    const Vec past_end = Ops::broadcast(256);
    Vec next_bytes = Ops::zero();
    for (int tw = 0; tw < T; ++tw) {
        const std::uint64_t first = 64 * static_cast<std::uint64_t>(tw);
        for (std::uint64_t bit = 0; bit < 64 && first + bit < group.longest; ++bit) {
            const std::uint64_t j = first + bit;
            if ((bit & 7) == 0)
                next_bytes = bytes.template at<Ops>(j);
            const Vec jv = Ops::broadcast(j);
            const Vec symbols = Ops::blend(Ops::gt_mask(length_f, Ops::flip_top(jv)),
                                           Ops::and_(next_bytes, low_byte), past_end);
            next_bytes = Ops::shr8(next_bytes);
            // Candidates lie in [lo, hi) = [j - w, j + w + 1) within the query.
            const Vec lo = Ops::sub_sat_small(jv, window);
            const Vec hi = Ops::min_small(Ops::add(jv, window_end), query_length_v);
            Vec found = Ops::zero();
            for (int k = 0; k < W; ++k) {
                const Vec base = Ops::broadcast(64 * static_cast<std::uint64_t>(k));
                // Word-local window [begin, end): begin 64 or more shifts every bit out, end is
                // clamped to 0..64 so that 64 - end counts the bits above it.
                const Vec begin = Ops::sub_sat_small(lo, base);
                const Vec end = Ops::min_small(Ops::sub_sat_small(hi, base), word_bits);
                const Vec in_window = Ops::and_(Ops::shl_lanes(all, begin),
                                                Ops::shr_lanes(all, Ops::sub(word_bits, end)));
                const Vec entry = Ops::gather(table.entries + 257 * k, symbols);
                const Vec candidate = Ops::and_andnot(entry, in_window, used[k]);
                // Only the first word with a candidate gives up its lowest bit.
                const Vec lowest = Ops::and_(candidate, Ops::sub(Ops::zero(), candidate));
                used[k] = Ops::or_(used[k], Ops::andnot(found, lowest));
                found = Ops::or_not(found, Ops::cmpeq(candidate, Ops::zero()));
            }
            const Vec target_bit = Ops::broadcast(std::uint64_t{1} << bit);
            matched[tw] = Ops::or_(matched[tw], Ops::and_(found, target_bit));
        }
    }

    alignas(32) std::uint64_t lane_used[W][4];
    alignas(32) std::uint64_t lane_matched[T][4];
    for (int k = 0; k < W; ++k)
        Ops::store(lane_used[k], used[k]);
    for (int k = 0; k < T; ++k)
        Ops::store(lane_matched[k], matched[k]);
    for (std::uint64_t lane = 0; lane < group.lanes; ++lane) {
        std::uint64_t u[W], m[T];
        for (int k = 0; k < W; ++k)
            u[k] = lane_used[k][lane];
        for (int k = 0; k < T; ++k)
            m[k] = lane_matched[k][lane];
        out[lane] = jaro_from_matches<W, T>(query, query_length, group.data[lane],
                                            group.lengths[lane], u, m);
    }
}

template <class Ops, int W, int T>
void jaro_groups(const JaroMatchTable &table, const std::uint8_t *query, std::uint64_t query_length,
                 const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                 std::uint64_t count, double *out) {
    for (std::uint64_t start = 0; start < count; start += 4) {
        const std::uint64_t left = count - start;
        jaro_multi_target_block<Ops, W, T>(table, query, query_length, target_data + start,
                                           target_lengths + start, left < 4 ? left : 4,
                                           out + start);
    }
}

template <class Ops, int W>
void jaro_target_words(int target_words, const JaroMatchTable &table, const std::uint8_t *query,
                       std::uint64_t query_length, const std::uint8_t *const *target_data,
                       const std::uint64_t *target_lengths, std::uint64_t count, double *out) {
    switch (target_words) {
    case 1:
        return jaro_groups<Ops, W, 1>(table, query, query_length, target_data, target_lengths,
                                      count, out);
    case 2:
        return jaro_groups<Ops, W, 2>(table, query, query_length, target_data, target_lengths,
                                      count, out);
    case 3:
        return jaro_groups<Ops, W, 3>(table, query, query_length, target_data, target_lengths,
                                      count, out);
    default:
        return jaro_groups<Ops, W, 4>(table, query, query_length, target_data, target_lengths,
                                      count, out);
    }
}

// Jaro similarity of the query and every target. query_length and every target length are at
// most 256 and longest_target is at least every target length; the kernel (W, T) is picked once
// from the length classes of query_length and longest_target.
template <class Ops>
void jaro_multi_target(const std::uint8_t *query, std::uint64_t query_length,
                       const std::uint8_t *const *target_data, const std::uint64_t *target_lengths,
                       std::uint64_t count, std::uint64_t longest_target, double *out) {
    if (count == 0)
        return;
    const int query_class = jaro_length_class(query_length);
    const int target_class = jaro_length_class(longest_target);
    JaroMatchTable table;
    if (query_class == 1 && target_class == 1) {
        build_jaro_match_table(query, query_length, 1, table);
        return jaro_groups<Ops, 1, 1>(table, query, query_length, target_data, target_lengths,
                                      count, out);
    }
    const int words = query_class < 2 ? 2 : query_class;
    build_jaro_match_table(query, query_length, words, table);
    switch (words) {
    case 2:
        return jaro_target_words<Ops, 2>(target_class, table, query, query_length, target_data,
                                         target_lengths, count, out);
    case 3:
        return jaro_target_words<Ops, 3>(target_class, table, query, query_length, target_data,
                                         target_lengths, count, out);
    default:
        return jaro_target_words<Ops, 4>(target_class, table, query, query_length, target_data,
                                         target_lengths, count, out);
    }
}

// Jaro-Winkler: unless prefix_threshold > j, the Jaro value j becomes
// (l * prefix_weight) * (1 - j) + j, l the equal leading bytes counted up to
// min(prefix_cap, query_length, target_length). No clamping.
inline void jaro_winkler_boost(const std::uint8_t *query, std::uint64_t query_length,
                               const std::uint8_t *const *target_data,
                               const std::uint64_t *target_lengths, std::uint64_t count,
                               double prefix_weight, double prefix_threshold,
                               std::uint64_t prefix_cap, double *values) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const double j = values[i];
        if (prefix_threshold > j)
            continue;
        std::uint64_t limit = prefix_cap < query_length ? prefix_cap : query_length;
        if (target_lengths[i] < limit)
            limit = target_lengths[i];
        std::uint64_t l = 0;
        while (l < limit && query[l] == target_data[i][l])
            ++l;
        const double scaled = static_cast<double>(l) * prefix_weight;
        const double raised = scaled * (1.0 - j);
        values[i] = raised + j;
    }
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
