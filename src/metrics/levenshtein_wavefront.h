// Full-matrix Levenshtein of one long byte pair in vector lanes: eight consecutive blocks of 64
// query positions advance together along the anti-diagonal, block w + l one target symbol
// behind block w + l - 1, so that each block's horizontal carry comes from the lane below it
// one step earlier. Kernel template over the backend's lane operations.
#pragma once

#include <cstddef>
#include <cstdint>

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including kernel headers"
#endif

namespace tarnwick::TARNWICK_ISA::levenshtein_simd {

// One step of four blocks after Myers (hin as the carry bits cp/cn in bit 0):
// Xv = Eq | Mv, Eq |= hin < 0, Xh = (((Eq & Pv) + Pv) ^ Pv) | Eq, Ph = Mv | ~(Xh | Pv),
// Mh = Pv & Xh, both shifted up with hin entering, Pv = Mh | ~(Xv | Ph), Mv = Ph & Xv. The top
// bits of Ph and Mh before the shift are the carries out.
template <class Ops>
[[gnu::always_inline]] inline void wavefront_step(typename Ops::Vec &pv, typename Ops::Vec &mv,
                                                  typename Ops::Vec pm, typename Ops::Vec cp,
                                                  typename Ops::Vec cn, typename Ops::Vec &out_p,
                                                  typename Ops::Vec &out_n) {
    const auto xv = Ops::or_(pm, mv);
    const auto eq = Ops::or_(pm, cn);
    const auto xh = Ops::xor_or(Ops::add(Ops::and_(eq, pv), pv), pv, eq);
    auto ph = Ops::or_not_or(mv, xh, pv);
    auto mh = Ops::and_(pv, xh);
    out_p = Ops::shr63(ph);
    out_n = Ops::shr63(mh);
    ph = Ops::or_(Ops::shl1(ph), cp);
    mh = Ops::or_(Ops::shl1(mh), cn);
    pv = Ops::or_not_or(mh, xv, ph);
    mv = Ops::and_(ph, xv);
}

// Lane l of rows[l] + word: the table entry of the symbol lane l reads (l steps back).
template <class Ops>
[[gnu::always_inline]] inline typename Ops::Vec diagonal_entries(const std::uint64_t *const *rows,
                                                                 std::size_t word) {
    const auto r01 =
        Ops::template blend32<0x0C>(Ops::load(rows[0] + word), Ops::load(rows[1] + word));
    const auto r23 =
        Ops::template blend32<0xC0>(Ops::load(rows[2] + word), Ops::load(rows[3] + word));
    return Ops::template blend32<0xF0>(r01, r23);
}

// The state of one pair of stripes: blocks w .. w + 3 (A) and w + 4 .. w + 7 (B), B four
// steps behind A, so that B's lowest block takes its carry from A's highest one.
template <class Ops> struct WavefrontPair {
    using Vec = typename Ops::Vec;
    Vec pv_a, mv_a, pv_b, mv_b;
    Vec out_pa, out_na, out_pb, out_nb;

    // Step s: A's lane l reads the symbol of rows_a[l] (column s - l), B's that of rows_b[l]
    // (column s - 4 - l); below_p/n carry the previous pair's top block at column s into
    // A's lane 0. With Edge, lanes whose column lies outside the matrix keep their state.
    template <bool Edge>
    [[gnu::always_inline]] void step(const std::uint64_t *const *rows_a,
                                     const std::uint64_t *const *rows_b, std::size_t w, Vec below_p,
                                     Vec below_n, Vec inside_a, Vec inside_b) {
        const Vec cp_a = Ops::shift_lanes_in(out_pa, below_p);
        const Vec cn_a = Ops::shift_lanes_in(out_na, below_n);
        const Vec cp_b = Ops::shift_lanes_in(out_pb, out_pa);
        const Vec cn_b = Ops::shift_lanes_in(out_nb, out_na);
        Vec pa = pv_a, ma = mv_a, pb = pv_b, mb = mv_b;
        wavefront_step<Ops>(pa, ma, diagonal_entries<Ops>(rows_a, w), cp_a, cn_a, out_pa, out_na);
        wavefront_step<Ops>(pb, mb, diagonal_entries<Ops>(rows_b, w + 4), cp_b, cn_b, out_pb,
                            out_nb);
        if constexpr (Edge) {
            pv_a = Ops::select(inside_a, pa, pv_a);
            mv_a = Ops::select(inside_a, ma, mv_a);
            pv_b = Ops::select(inside_b, pb, pv_b);
            mv_b = Ops::select(inside_b, mb, mv_b);
        } else {
            pv_a = pa;
            mv_a = ma;
            pv_b = pb;
            mv_b = mb;
        }
    }
};

// D[m][n] of a query of m > 64 bytes (described by `table`) against n >= 1 target bytes.
// table: (256 + 1) rows of `words` words, row b the match bits of byte b, row 256 zero; words
// is a multiple of 8 and the words past the query's are zero. carries: 2 * 4 * (n + 16) words;
// state: 2 * words words.
template <class Ops>
std::uint64_t levenshtein_wavefront(const std::uint64_t *table, std::size_t words, std::size_t m,
                                    const std::uint8_t *target, std::size_t n,
                                    std::uint64_t *carries, std::uint64_t *state) {
    using Vec = typename Ops::Vec;
    const std::uint64_t *zero_row = table + 256 * words;
    // Carries out of the pair's top block (lane 3 of B) at each step, for the next pair; the
    // first pair's bottom row steps up by one every column.
    std::uint64_t *carry_p = carries;
    std::uint64_t *carry_n = carries + 4 * (n + 16);
    const long ln = static_cast<long>(n);
    const long steps = ln + 7;
    const auto row_of = [&](long x) {
        return x >= 0 && x < ln ? table + target[x] * words : zero_row;
    };
    const auto inside = [&](long column0) {
        alignas(32) std::uint64_t lanes[4];
        for (int l = 0; l < 4; ++l)
            lanes[l] = column0 - l >= 0 && column0 - l < ln ? ~std::uint64_t{0} : 0;
        return Ops::load(lanes);
    };
    for (std::size_t w = 0; w < words; w += 8) {
        const bool first_pair = w == 0;
        WavefrontPair<Ops> pair{Ops::ones(), Ops::zero(), Ops::ones(), Ops::zero(),
                                Ops::zero(), Ops::zero(), Ops::zero(), Ops::zero()};
        const Vec one = Ops::broadcast(1);
        const auto edge_step = [&](long s) {
            const std::uint64_t *rows_a[4] = {row_of(s), row_of(s - 1), row_of(s - 2),
                                              row_of(s - 3)};
            const std::uint64_t *rows_b[4] = {row_of(s - 4), row_of(s - 5), row_of(s - 6),
                                              row_of(s - 7)};
            const Vec below_p = first_pair ? one : Ops::load(carry_p + 4 * (s + 7));
            const Vec below_n = first_pair ? Ops::zero() : Ops::load(carry_n + 4 * (s + 7));
            pair.template step<true>(rows_a, rows_b, w, below_p, below_n, inside(s), inside(s - 4));
            Ops::store(carry_p + 4 * s, pair.out_pb);
            Ops::store(carry_n + 4 * s, pair.out_nb);
        };
        long s = 0;
        for (; s < 7 && s < steps; ++s)
            edge_step(s);
        // Every lane inside the matrix: no bounds, no masks. The carry read at index s + 7
        // comes from the previous pair before this pass overwrites it. The state is copied
        // into a local the edge steps do not see, so that it stays in registers.
        const auto inner = [&]<bool FirstPair>(long from) {
            WavefrontPair<Ops> local = pair;
            long x = from;
            for (; x < ln; ++x) {
                const std::uint64_t *rows_a[4], *rows_b[4];
                for (int l = 0; l < 4; ++l) {
                    rows_a[l] = table + target[x - l] * words;
                    rows_b[l] = table + target[x - 4 - l] * words;
                }
                const Vec below_p = FirstPair ? one : Ops::load(carry_p + 4 * (x + 7));
                const Vec below_n = FirstPair ? Ops::zero() : Ops::load(carry_n + 4 * (x + 7));
                local.template step<false>(rows_a, rows_b, w, below_p, below_n, one, one);
                Ops::store(carry_p + 4 * x, local.out_pb);
                Ops::store(carry_n + 4 * x, local.out_nb);
            }
            pair = local;
            return x;
        };
        s = first_pair ? inner.template operator()<true>(s) : inner.template operator()<false>(s);
        for (; s < steps; ++s)
            edge_step(s);
        Ops::store(state + 2 * w, pair.pv_a);
        Ops::store(state + 2 * w + 4, pair.pv_b);
        Ops::store(state + 2 * w + 8, pair.mv_a);
        Ops::store(state + 2 * w + 12, pair.mv_b);
    }
    // D[m][n] = D[0][n] + the vertical deltas of the last column over the query's rows.
    std::uint64_t distance = n;
    for (std::size_t w = 0; w < words; w += 8)
        for (std::size_t k = 0; k < 8; ++k) {
            const std::size_t word = w + k;
            if (64 * word >= m)
                break;
            const std::size_t bits = m - 64 * word;
            const std::uint64_t mask =
                bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
            distance += static_cast<std::uint64_t>(__builtin_popcountll(state[2 * w + k] & mask));
            distance -=
                static_cast<std::uint64_t>(__builtin_popcountll(state[2 * w + 8 + k] & mask));
        }
    return distance;
}

} // namespace tarnwick::TARNWICK_ISA::levenshtein_simd
