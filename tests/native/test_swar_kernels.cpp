// SWAR lanes, striped profile, striped kernels, scalar kernels and engines of the portable
// backend, against a plain Gotoh dynamic programming written from the recurrences.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nanobind/nanobind.h>

#include "backend_swar/swar_engines.h"
#include "backend_swar/swar_kernels.h"
#include "backend_swar/swar_prepared.h"
#include "backend_swar/swar_scalar_kernels.h"
#include "check.h"
#include "python_eval.h"

namespace nb = nanobind;
using namespace tarnwick;
using namespace tarnwick::backend_swar;
using native_test::error_of;

namespace {

// ---- reference dynamic programming (128-bit cells, so no score of a test can wrap) ----

using Wide = __int128;
// Far below any score a case builds, yet sums with it never leave 128 bits.
constexpr Wide minus_infinity = -(Wide{1} << 100);

struct Scores {
    // `open` scores the first symbol of a gap and `extend` each further one, so a gap of k symbols
    // scores open + (k - 1) · extend.
    std::int64_t match, mismatch, open, extend;
};

using Codes = std::vector<std::uint8_t>;

Wide substitution(const Scores &sc, std::uint8_t a, std::uint8_t b) {
    return a == b ? sc.match : sc.mismatch;
}

// Local Gotoh score. Zero start: E(p, 0) = F(0, j) = 0, so no gap is scored from outside the
// matrix. Border: E and F start at minus infinity beside the zero border of H.
Wide local_reference(const Codes &q, const Codes &t, const Scores &sc, bool zero_start) {
    // Here n is the query length and m the target length, the reverse of the linear reference.
    const std::size_t n = q.size(), m = t.size();
    if (n == 0 || m == 0)
        return 0;
    const Wide start = zero_start ? Wide{0} : minus_infinity;
    std::vector<std::vector<Wide>> h(n + 1, std::vector<Wide>(m + 1, 0));
    // E is the horizontal gap state, F the vertical one.
    std::vector<std::vector<Wide>> e(n + 1, std::vector<Wide>(m + 1, start));
    std::vector<std::vector<Wide>> f(n + 1, std::vector<Wide>(m + 1, start));
    Wide best = 0;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            // With a zero start, E in column 1 and F in row 1 stay 0: a gap there enters from
            // outside the matrix at no cost. Without it, E[i][1] = max(0 + open, -inf) = open.
            if (j > 1 || !zero_start)
                e[i][j] = std::max(h[i][j - 1] + sc.open, e[i][j - 1] + sc.extend);
            if (i > 1 || !zero_start)
                f[i][j] = std::max(h[i - 1][j] + sc.open, f[i - 1][j] + sc.extend);
            const Wide diag = h[i - 1][j - 1] + substitution(sc, q[i - 1], t[j - 1]);
            // The zero floor is what makes the score local.
            h[i][j] = std::max({Wide{0}, diag, e[i][j], f[i][j]});
            best = std::max(best, h[i][j]);
        }
    return best;
}

Wide global_reference(const Codes &q, const Codes &t, const Scores &sc) {
    const std::size_t n = q.size(), m = t.size();
    std::vector<std::vector<Wide>> h(n + 1, std::vector<Wide>(m + 1, 0));
    // Copies of the zero matrix; the loop overwrites E and F at every cell.
    std::vector<std::vector<Wide>> e = h, f = h;
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= m; ++j) {
            // E and F are minus infinity on the border, so a gap leaving the border into the
            // matrix opens anew.
            e[i][j] = f[i][j] = minus_infinity;
            if (i == 0 && j == 0)
                continue;
            if (i == 0 || j == 0) {
                // Border cells are one gap: with open -5 and extend -1, i = 0 and j = 3 give -7.
                h[i][j] = sc.open + Wide(i + j - 1) * sc.extend;
                continue;
            }
            e[i][j] = std::max(h[i][j - 1] + sc.open, e[i][j - 1] + sc.extend);
            f[i][j] = std::max(h[i - 1][j] + sc.open, f[i - 1][j] + sc.extend);
            h[i][j] = std::max(
                {h[i - 1][j - 1] + substitution(sc, q[i - 1], t[j - 1]), e[i][j], f[i][j]});
        }
    return h[n][m];
}

Codes codes(const std::string &text) { return Codes(text.begin(), text.end()); }

FarrarPair make_pair(const Codes &q, const Codes &t, unsigned width) {
    FarrarPair pair;
    pair.width = static_cast<std::uint8_t>(width);
    pair.query_channels = q;
    pair.target_channels = t;
    return pair;
}

// Scores of every SWAR form of one lane type for one pair: local and global.
template <class T> std::int64_t striped_local(const FarrarPair &pair, const Scores &sc) {
    if (sc.open == sc.extend) {
        // The empty last argument means no closed-form score is supplied, so the whole state is
        // built.
        auto state = swar_build_linear_state<T>(pair, sc.match, sc.mismatch, sc.open, {});
        return swar_sw_linear_striped_kernel(state);
    }
    auto state = swar_build_affine_state<T>(pair, sc.match, sc.mismatch, sc.open, sc.extend);
    // The affine kernel takes the row offsets as a pointer and a count.
    return swar_sw_affine_striped_kernel(state, state.target_row_offsets.data(),
                                         state.target_row_offsets.size());
}

// Every global form that accepts the state must give `expected`.
template <class T>
bool striped_global_agrees(const FarrarPair &pair, const Scores &sc, std::int64_t expected) {
    auto state = swar_build_affine_state<T>(pair, sc.match, sc.mismatch, sc.open, sc.extend);
    // The state score and the padded kernel take every pair.
    bool ok = swar_nw_affine_state_score(state) == expected &&
              swar_nw_affine_striped_kernel_padded(state) == expected;
    const std::size_t n = pair.query_channels.size(), m = pair.target_channels.size();
    // The exact kernel is run only when the query is a nonzero multiple of the lane count and the
    // target is nonempty; the square one only when the lengths are also equal.
    if (n != 0 && n % SwarLanes<T>::lanes == 0 && m != 0) {
        ok = ok && swar_nw_affine_striped_kernel_exact(state) == expected;
        if (n == m)
            ok = ok && swar_nw_affine_striped_kernel_square(state) == expected;
    }
    return ok;
}

std::int64_t farrar_local(const FarrarPair &pair, const Scores &sc) {
    // Equal opening and extension is a linear gap; only then is the linear route used.
    return sc.open == sc.extend
               ? swar_sw_linear_farrar_score(pair, sc.match, sc.mismatch, sc.open)
               : swar_sw_affine_farrar_score(pair, sc.match, sc.mismatch, sc.open, sc.extend);
}

std::int64_t farrar_global(const FarrarPair &pair, const Scores &sc) {
    // Global scoring always goes through the affine route, linear gaps included.
    return swar_nw_affine_farrar_score(pair, sc.match, sc.mismatch, sc.open, sc.extend);
}

// ---- lane operations, lane by lane ----

template <class T> std::int64_t lane(SwarWord w, unsigned k) { return swar_lane<T>(w, k); }

// values[k] goes to lane k; lanes past the end of `values` stay 0.
template <class T> SwarWord word_of(const std::vector<std::int64_t> &values) {
    SwarWord w = 0;
    for (unsigned k = 0; k < values.size(); ++k)
        w = swar_set_lane<T>(w, k, values[k]);
    return w;
}

template <class T> void check_lane_operations_against_scalar(std::mt19937_64 &rng) {
    using L = SwarLanes<T>;
    // lo is the lane minimum and hi its negation minus one, the lane maximum: -128 and 127 for
    // 8-bit lanes.
    const std::int64_t lo = L::lane_minimum, hi = -(lo + 1);
    // Lane values drawn mostly from the edges of the range.
    const std::vector<std::int64_t> edges = {lo, lo + 1, -1, 0, 1, hi - 1, hi};
    auto draw = [&] {
        SwarWord w = 0;
        for (unsigned k = 0; k < L::lanes; ++k) {
            // About half of the lanes come from the edges, the rest from a random value truncated
            // to T.
            const std::int64_t v = rng() % 2 ? edges[rng() % edges.size()] : static_cast<T>(rng());
            w = swar_set_lane<T>(w, k, v);
        }
        return w;
    };
    int bad = 0;
    for (int round = 0; round < 4000; ++round) {
        const SwarWord a = draw(), b = draw();
        const std::int64_t fill = static_cast<T>(rng());
        bool any_greater = false, any_positive = false;
        std::int64_t hmax = 0;
        const SwarWord sum = swar_add<T>(a, b), absorbed = swar_add_absorbing<T>(a, b);
        const SwarWord larger = swar_max<T>(a, b), shifted = swar_shift_lanes<T>(a, fill);
        const SwarWord clamped = swar_max_zero<T>(a);
        for (unsigned k = 0; k < L::lanes; ++k) {
            const std::int64_t x = lane<T>(a, k), y = lane<T>(b, k);
            // Lane sums wrap modulo the lane width, as the cast to T does.
            const std::int64_t wrapped = static_cast<T>(x + y);
            bad += lane<T>(sum, k) != wrapped;
            // Absorbing addition keeps a lane at the minimum; any other lane wraps like the plain
            // sum.
            bad += lane<T>(absorbed, k) != (x == lo ? lo : wrapped);
            bad += lane<T>(larger, k) != std::max(x, y);
            bad += lane<T>(clamped, k) != std::max<std::int64_t>(x, 0);
            // Lane k receives lane k - 1 of `a`; lane 0 receives the fill.
            bad += lane<T>(shifted, k) != (k == 0 ? fill : lane<T>(a, k - 1));
            any_greater |= x > y;
            any_positive |= x > 0;
            // `hmax` starts at 0, so the horizontal max is never below 0.
            hmax = std::max(hmax, x);
        }
        const SwarWord ge = swar_greater_equal_top<T>(a, b);
        const SwarWord ge_nonnegative =
            swar_greater_equal_top_nonnegative<T>(a & L::low, b & L::low);
        for (unsigned k = 0; k < L::lanes; ++k) {
            // The result lives in the top bit of each lane: bit 47 for lane 2 of 16-bit lanes.
            const unsigned top = (k + 1) * L::bits - 1;
            bad += ((ge >> top) & 1) != (lane<T>(a, k) >= lane<T>(b, k));
            bad +=
                ((ge_nonnegative >> top) & 1) != (lane<T>(a & L::low, k) >= lane<T>(b & L::low, k));
        }
        bad += swar_any_greater<T>(a, b) != any_greater;
        bad += swar_any_positive<T>(a) != any_positive;
        bad += swar_horizontal_max<T>(a) != hmax;
        // Broadcasting lane 1 of `a` must equal a word built lane by lane from that value.
        bad += swar_broadcast<T>(lane<T>(a, 1)) !=
               word_of<T>(std::vector<std::int64_t>(L::lanes, lane<T>(a, 1)));
    }
    CHECK(bad == 0);
}

// ---- random pairs ----

struct Case {
    Codes query, target;
};

Codes random_codes(std::mt19937_64 &rng, std::size_t length, unsigned alphabet) {
    Codes c(length);
    for (auto &x : c)
        x = static_cast<std::uint8_t>('A' + rng() % alphabet);
    return c;
}

// Lengths around the lane count and the segment boundaries of every lane type, capped so that
// the score bound max|score| x (n + m) fits the lane.
std::vector<Case> random_cases(std::mt19937_64 &rng, std::size_t max_total, std::size_t count) {
    // Lengths just below, at and just above 8, 16, 32 and 64.
    static const std::size_t lengths[] = {0,  1,  2,  3,  4,  5,  7,  8,  9,  15, 16,
                                          17, 23, 24, 25, 31, 32, 33, 63, 64, 65, 100};
    std::vector<Case> cases;
    while (cases.size() < count) {
        const bool listed = rng() % 2;
        std::size_t n = listed ? lengths[rng() % std::size(lengths)] : rng() % 130;
        // One pair in three has equal lengths, which the square kernel needs.
        std::size_t m =
            rng() % 3 == 0 ? n : (rng() % 2 ? lengths[rng() % std::size(lengths)] : rng() % 130);
        if (n + m > max_total)
            continue;
        const unsigned alphabet = 2 + rng() % 3;
        Codes q = random_codes(rng, n, alphabet);
        Codes t = random_codes(rng, m, alphabet);
        // Shared stretches give long gapped local alignments; a target that is the query with
        // a stretch of up to half its length cut out gives long gaps that cross lanes.
        const unsigned shape = rng() % 3;
        if (shape == 1 && n > 4 && m > 4) {
            // The first half of the shorter side is copied into the middle of the target; len
            // never exceeds m / 2, so it fits.
            const std::size_t len = std::min(n, m) / 2;
            std::copy_n(q.begin(), len, t.begin() + (m - len) / 2);
        } else if (shape == 2 && n > 3) {
            // cut runs from 1 to n / 2 and `at` keeps the removed stretch inside the query: n = 10
            // removes 1 to 5 symbols.
            const std::size_t cut = 1 + rng() % (n / 2), at = rng() % (n - cut + 1);
            t = q;
            t.erase(t.begin() + at, t.begin() + at + cut);
        }
        // Shape 2 replaces the target, which can make the pair longer than the first check
        // allowed.
        if (q.size() + t.size() > max_total)
            continue;
        // Swapping puts the shorter side first about half the time.
        if (rng() % 2)
            std::swap(q, t);
        cases.push_back({std::move(q), std::move(t)});
    }
    return cases;
}

const std::vector<Scores> score_sets = {
    {2, -1, -1, -1},  // linear
    {2, -1, -2, -2},  // linear
    {1, -1, 0, 0},    // free gaps
    {2, -1, -3, -1},  // affine, extension no worse than opening: carry regimes
    {2, -2, -5, -1},  // affine, carry regimes with long gaps
    {2, -1, -1, -3},  // affine, extension worse than opening: repeat regimes
    {1, -1, 1, 1},    // linear positive gap
    {1, -1, 1, -2},   // positive opening
    {1, -1, -2, 1},   // positive extension
    {1, -1, 1, 2},    // both positive, extension above opening
    {3, 1, -1, -1},   // positive mismatch
    {2, 2, -1, -1},   // match equal to mismatch
    {-1, -2, -1, -1}, // nothing positive
};

std::int64_t max_abs(const Scores &sc) {
    return std::max(
        {std::abs(sc.match), std::abs(sc.mismatch), std::abs(sc.open), std::abs(sc.extend)});
}

template <class T> void check_striped_kernels(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    // With 8-bit lanes and the set {2, -2, -5, -1}, max_total is 127 / 5 = 25 symbols.
    const std::int64_t lane_max = -(std::int64_t{SwarLanes<T>::lane_minimum} + 1);
    int local_bad = 0, global_bad = 0, farrar_bad = 0;
    for (const Scores &sc : score_sets) {
        const std::size_t max_total = static_cast<std::size_t>(lane_max / max_abs(sc));
        for (const Case &c : random_cases(rng, max_total, 60)) {
            // The pair width is the lane width, so each call picks the SWAR lane type under test.
            const FarrarPair pair = make_pair(c.query, c.target, SwarLanes<T>::bits);
            const Wide local = local_reference(c.query, c.target, sc, true);
            const Wide global = global_reference(c.query, c.target, sc);
            local_bad += striped_local<T>(pair, sc) != local;
            global_bad += !striped_global_agrees<T>(pair, sc, static_cast<std::int64_t>(global));
            // The Farrar entries run on the same pairs and must give the same local and global
            // scores.
            farrar_bad += farrar_local(pair, sc) != local || farrar_global(pair, sc) != global;
        }
    }
    CHECK(local_bad == 0);
    CHECK(global_bad == 0);
    CHECK(farrar_bad == 0);
}

// A query and the same query with a stretch longer than one lane cut from its middle: the
// optimal alignments hold gaps whose F value crosses two lane boundaries.
template <class T> void check_gaps_across_lanes(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    constexpr std::size_t lanes = SwarLanes<T>::lanes;
    int bad = 0;
    for (const Scores &sc : {Scores{2, -1, -3, -1}, Scores{2, -1, -1, -1}, Scores{2, -1, -1, -3}})
        for (std::size_t n = 2 * lanes; n <= std::min<std::size_t>(40, 20 * lanes); ++n) {
            const std::size_t s = swar_segments<T>(n);
            // Cuts longer than one segment, up to 2s + 1, and under half the query.
            for (std::size_t cut = s + 1; cut <= 2 * s + 1 && 2 * cut < n; ++cut) {
                const Codes q = random_codes(rng, n, 4);
                Codes t = q;
                const std::size_t at = (n - cut) / 2;
                t.erase(t.begin() + at, t.begin() + at + cut);
                for (const bool swapped : {false, true}) {
                    // Both orders, so the long gap lies in the target once and in the query once.
                    const Codes &a = swapped ? t : q, &b = swapped ? q : t;
                    const FarrarPair pair = make_pair(a, b, SwarLanes<T>::bits);
                    bad += striped_local<T>(pair, sc) != local_reference(a, b, sc, true);
                    bad += !striped_global_agrees<T>(
                        pair, sc, static_cast<std::int64_t>(global_reference(a, b, sc)));
                }
            }
        }
    CHECK(bad == 0);
}

} // namespace

TEST_CASE("swar lanes: every operation equals its lane-by-lane form") {
    std::mt19937_64 rng(7);
    check_lane_operations_against_scalar<std::int8_t>(rng);
    check_lane_operations_against_scalar<std::int16_t>(rng);
    check_lane_operations_against_scalar<std::int32_t>(rng);
}

TEST_CASE("swar lanes: wrapping at the lane edges leaves the neighbours intact") {
    using T = std::int8_t;
    // Lanes 0 and 1 wrap; lane 2 must stay 5, so no carry crosses a lane boundary.
    const SwarWord a = word_of<T>({127, -128, 5, -1, 0, 127, -128, 1});
    const SwarWord b = word_of<T>({1, -1, 0, 1, 0, 0, 0, 0});
    const SwarWord sum = swar_add<T>(a, b);
    const std::vector<std::int64_t> expected = {-128, 127, 5, 0, 0, 127, -128, 1};
    for (unsigned k = 0; k < 8; ++k)
        CHECK(lane<T>(sum, k) == expected[k]);
    // On raw words: 0x7FFF + 1 sets only lane 0's sign bit, and 0xFFFF + 1 wraps to 0 without
    // touching lane 1.
    CHECK(swar_add<std::int16_t>(0x7FFF, 1) == 0x8000);
    CHECK(swar_add<std::int16_t>(0xFFFF, 1) == 0);
    CHECK(swar_add<std::int32_t>(0x000000007FFFFFFFull, 1) == 0x0000000080000000ull);
    CHECK(swar_add<std::int32_t>(0x00000000FFFFFFFFull, 1) == 0);
    // Absorbing addition: the minimum stays put, a sum that reaches it is kept from then on.
    const SwarWord absorbed =
        swar_add_absorbing<T>(word_of<T>({-128, -127, 3}), swar_broadcast<T>(-1));
    CHECK(lane<T>(absorbed, 0) == -128);
    CHECK(lane<T>(absorbed, 1) == -128);
    CHECK(lane<T>(absorbed, 2) == 2);
    // Once at the minimum, adding 5 leaves the lane at -128.
    CHECK(lane<T>(swar_add_absorbing<T>(absorbed, swar_broadcast<T>(5)), 1) == -128);
    // The top lane drops out of a shift; the fill enters lane 0.
    const SwarWord shifted = swar_shift_lanes<T>(word_of<T>({1, 2, 3, 4, 5, 6, 7, 99}), -3);
    CHECK(shifted == word_of<T>({-3, 1, 2, 3, 4, 5, 6, 7}));
    // All lanes at -5 still give 0: the horizontal max is floored at zero.
    CHECK(swar_horizontal_max<T>(swar_broadcast<T>(-5)) == 0);
    CHECK(swar_horizontal_max<std::int32_t>(swar_broadcast<std::int32_t>(-1)) == 0);
    CHECK(swar_horizontal_max<std::int16_t>(word_of<std::int16_t>({-4, 9, -32768, 3})) == 9);
    CHECK(swar_broadcast<T>(-1) == ~SwarWord{0});
    // 0x12345 is cut to 0x2345 in each of the four 16-bit lanes.
    CHECK(swar_broadcast<std::int16_t>(0x12345) == 0x2345234523452345ull);
}

TEST_CASE("swar profile: lanes, filler positions and absent symbols") {
    // ACGT, rows T and A, 16-bit lanes: one segment.
    const Codes acgt = codes("ACGT");
    const std::uint8_t rows[] = {'T', 'A', 'Z'};
    // Four 16-bit lanes fill one 64-bit word, so ACGT is one segment; three rows of four values
    // give 12.
    const auto p = swar_build_striped_profile<std::int16_t>(acgt.data(), 4, rows, 3, 2, -1, 1);
    CHECK(p.size() == 12);
    CHECK((std::vector<std::int16_t>(p.begin(), p.end()) ==
           std::vector<std::int16_t>{-1, -1, -1, 2, 2, -1, -1, -1, -1, -1, -1, -1}));
    // Profile storage is 64-byte aligned.
    CHECK(reinterpret_cast<std::uintptr_t>(p.data()) % 64 == 0);
    // Nine symbols in 8-bit lanes: two segments, positions 9 .. 15 are filler.
    const Codes nine = codes("AAAAAAAAA");
    const std::uint8_t a[] = {'A'};
    const auto q = swar_build_striped_profile<std::int8_t>(nine.data(), 9, a, 1, 3, -1, 2);
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t k = 0; k < 8; ++k)
            CHECK(q[i * 8 + k] == (i + k * 2 < 9 ? 3 : -1));
    // Position 15 is filler: -1, all bits set.
    CHECK(static_cast<std::uint8_t>(q[15]) == 0xFF);
    // No rows, no profile.
    CHECK(swar_build_striped_profile<std::int8_t>(nine.data(), 9, a, 0, 3, -1, 2).empty());
}

TEST_CASE("swar states: what the builders build") {
    const FarrarPair pair = make_pair(codes("ACGTACGTA"), codes("TTAG"), 8);
    const auto linear = swar_build_linear_state<std::int8_t>(pair, 2, -1, -1, {});
    // Nine codes in 8 lanes need two segments; three distinct target symbols give three rows of 16
    // values.
    CHECK(linear.segments == 2 && linear.profile.size() == 3 * 16);
    // Target TTAG maps to rows 0, 0, 1 and 2, each offset by 16 values.
    CHECK((linear.target_row_offsets == std::vector<std::uint64_t>{0, 0, 16, 32}));
    // C is not in the target, so it has no row and reads 0xFFFF.
    CHECK(linear.symbol_rows['T'] == 0 && linear.symbol_rows['C'] == 0xFFFF);
    // Each buffer holds one value per lane of every segment: 2 × 8.
    CHECK(linear.h_load.size() == 16 && linear.h_store.size() == 16 && linear.e.size() == 16);
    // A known closed-form score builds nothing and is the answer.
    auto cached = swar_build_linear_state<std::int8_t>(pair, 2, -1, -1, 42);
    CHECK(cached.segments == 0 && cached.profile.empty() && cached.target_row_offsets.empty());
    CHECK(swar_sw_linear_striped_kernel(cached) == 42);
    // An empty side builds nothing either.
    const FarrarPair empty = make_pair(codes(""), codes("ACGT"), 16);
    const auto affine = swar_build_affine_state<std::int16_t>(empty, 2, -1, -3, -1);
    // An empty query builds no profile, so even A has no row.
    CHECK(affine.segments == 0 && affine.profile.empty() && affine.symbol_rows['A'] == 0xFFFF);
    CHECK(affine.boundary_h.empty() && affine.boundary_e.empty());
}

TEST_CASE("swar striped kernels: 8-bit lanes against the reference") {
    // Each lane width draws its pairs from its own seed.
    check_striped_kernels<std::int8_t>(11);
}

TEST_CASE("swar striped kernels: 16-bit lanes against the reference") {
    check_striped_kernels<std::int16_t>(12);
}

TEST_CASE("swar striped kernels: 32-bit lanes against the reference") {
    check_striped_kernels<std::int32_t>(13);
}

TEST_CASE("swar striped kernels: gaps longer than a lane, at every lane width") {
    check_gaps_across_lanes<std::int8_t>(14);
    check_gaps_across_lanes<std::int16_t>(15);
    check_gaps_across_lanes<std::int32_t>(16);
}

TEST_CASE("swar striped kernels: a state gives one score however often it runs") {
    const FarrarPair pair = make_pair(codes("ACGTTACGTAAC"), codes("ACGTACGTTTAC"), 16);
    auto linear = swar_build_linear_state<std::int16_t>(pair, 2, -1, -1, {});
    auto affine = swar_build_affine_state<std::int16_t>(pair, 2, -1, -3, -1);
    const std::int64_t l = swar_sw_linear_striped_kernel(linear);
    const auto run_local = [&](SwarAffineState<std::int16_t> &s) {
        return swar_sw_affine_striped_kernel(s, s.target_row_offsets.data(),
                                             s.target_row_offsets.size());
    };
    const std::int64_t a = run_local(affine), g = swar_nw_affine_state_score(affine);
    // The copy is taken after both kernels ran, so it carries any state they left behind.
    auto copy = affine;
    CHECK(swar_sw_linear_striped_kernel(linear) == l);
    CHECK(swar_nw_affine_state_score(affine) == g);
    CHECK(run_local(affine) == a);
    // The copy gives the same scores, in the other order.
    CHECK(swar_nw_affine_state_score(copy) == g && run_local(copy) == a);
    const Scores linear_scores{2, -1, -1, -1}, affine_scores{2, -1, -3, -1};
    const Codes &q = pair.query_channels, &t = pair.target_channels;
    CHECK(l == local_reference(q, t, linear_scores, true));
    CHECK(a == local_reference(q, t, affine_scores, true));
    CHECK(g == global_reference(q, t, affine_scores));
}

TEST_CASE("swar scalar kernels: 64-bit cells against the reference, huge scores included") {
    std::mt19937_64 rng(21);
    int bad = 0;
    for (const Scores &base : score_sets)
        for (const std::int64_t scale : {std::int64_t{1}, std::int64_t{1} << 50}) {
            const Scores sc{base.match * scale, base.mismatch * scale, base.open * scale,
                            base.extend * scale};
            // Total length that keeps max|score| × (n + m) within int64: max_abs 5 at scale 2^50
            // allows about 1638 symbols.
            const std::int64_t bound_limit = INT64_MAX / (max_abs(base) * scale);
            for (const Case &c : random_cases(rng, static_cast<std::size_t>(bound_limit), 25)) {
                // Width 64 routes to the 64-bit scalar kernels.
                const FarrarPair pair = make_pair(c.query, c.target, 64);
                bad += farrar_local(pair, sc) != local_reference(c.query, c.target, sc, true);
                bad += farrar_global(pair, sc) != global_reference(c.query, c.target, sc);
            }
        }
    CHECK(bad == 0);
    // Finite values at or below -2^60 are real scores: a gap of two costs -2^60 - 6.
    const std::int64_t open = -(std::int64_t{1} << 60) - 5;
    // AAB against B: the gap of two A's scores open - 1, the B match adds 1, so the answer equals
    // open exactly.
    CHECK(swar_nw_affine_score64(codes("AAB").data(), 3, codes("B").data(), 1, 1, -1, open, -1) ==
          open);
    const FarrarPair far = make_pair(codes("AB"), codes("B"), 64);
    const std::int64_t deep = -(std::int64_t{1} << 61);
    // AB against B with open and extend both deep: one A gapped for deep, B matched for 1.
    CHECK(farrar_global(far, {1, -1, deep, deep}) == deep + 1);
    // Empty against AAA: open + 2 × (-1) = deep - 2.
    CHECK(farrar_global(make_pair(codes(""), codes("AAA"), 64), {1, -1, deep, -1}) == deep - 2);
}

TEST_CASE("swar row scores: generic tokens of every width, border model") {
    std::mt19937_64 rng(31);
    int bad = 0;
    for (const Scores &sc : score_sets) {
        // The token routes are linear only.
        if (sc.open != sc.extend)
            continue;
        for (const unsigned width : {8u, 16u, 32u, 64u}) {
            const std::size_t max_total =
                width == 8 ? static_cast<std::size_t>(127 / max_abs(sc)) : 260;
            for (const Case &c : random_cases(rng, max_total, 30)) {
                // Tokens near the top of each width's range, so truncation would show.
                const auto run = [&](auto token) {
                    using Token = decltype(token);
                    // high - v keeps the codes distinct and near the top of the token range.
                    const Token high = static_cast<Token>(~Token{0} - 5);
                    std::vector<Token> q(c.query.size()), t(c.target.size());
                    std::transform(c.query.begin(), c.query.end(), q.begin(),
                                   [&](std::uint8_t v) { return Token(high - v); });
                    std::transform(c.target.begin(), c.target.end(), t.begin(),
                                   [&](std::uint8_t v) { return Token(high - v); });
                    const std::int64_t local =
                        swar_sw_linear_token_score(width, q.data(), q.size(), t.data(), t.size(),
                                                   sc.match, sc.mismatch, sc.open);
                    const std::int64_t global =
                        swar_nw_linear_token_score(width, q.data(), q.size(), t.data(), t.size(),
                                                   sc.match, sc.mismatch, sc.open);
                    // The token routes keep the border model: local is compared with the
                    // minus-infinity start, not the zero start.
                    return local != local_reference(c.query, c.target, sc, false) ||
                           global != global_reference(c.query, c.target, sc);
                };
                // Token type picked by width.
                bad += width == 8    ? run(std::uint8_t{})
                       : width == 16 ? run(std::uint16_t{})
                       : width == 32 ? run(std::uint32_t{})
                                     : run(std::uint64_t{});
            }
        }
    }
    CHECK(bad == 0);
}

TEST_CASE("swar engines: positive gaps score from zero on the channel routes at every width") {
    // AC against GT, gap 1: E and F start at 0 on every channel route (2), while the token
    // routes score the first gap symbol from the border too (3).
    for (const unsigned w : {8u, 16u, 32u, 64u}) {
        const FarrarPair pair = make_pair(codes("AC"), codes("GT"), w);
        CHECK(swar_sw_linear_farrar_score(pair, 1, -1, 1) == 2);
        CHECK(swar_sw_affine_farrar_score(pair, 1, -1, 1, -2) == 2);
        CHECK(swar_sw_linear_farrar_score(make_pair(codes("A"), codes("B"), w), 2, -1, 1) == 0);
        CHECK(swar_sw_linear_farrar_score(make_pair(codes("ACGTACGTACGT"), codes("TTTT"), w), 1, -1,
                                          2) == 28);
        CHECK(swar_nw_affine_farrar_score(pair, 1, -1, 1, -2) == 4);
    }
    const std::uint8_t ac[] = {'A', 'C'}, gt[] = {'G', 'T'}, a[] = {'A'}, b[] = {'B'};
    CHECK(swar_sw_linear_token_score(8, ac, 2, gt, 2, 1, -1, 1) == 3);
    CHECK(swar_sw_linear_token_score(8, a, 1, b, 1, 2, -1, 1) == 1);
}

TEST_CASE("swar engines: known answers at every width") {
    const Codes long_query = codes("ACGTACGTTTTTTTTTACGTACGT");
    const Codes long_target = codes("ACGTACGTACGTACGT");
    const Codes gattaca = codes("GATTACA"), gcatgct = codes("GCATGCT");
    const Codes a20(20, 'A'), a16(16, 'A'), a9(9, 'A'), a8(8, 'A'), one = codes("A");
    for (const unsigned w : {8u, 16u, 32u, 64u}) {
        const auto pair = [&](const Codes &q, const Codes &t) { return make_pair(q, t, w); };
        for (const bool swapped : {false, true}) {
            const FarrarPair p =
                swapped ? pair(long_target, long_query) : pair(long_query, long_target);
            CHECK(swar_sw_linear_farrar_score(p, 2, -1, -1) == 24);
            CHECK(swar_sw_affine_farrar_score(p, 2, -1, -3, -1) == 22);
            // Opening -1 above extension -3: each gap symbol can be charged as a fresh opening.
            CHECK(swar_sw_affine_farrar_score(p, 2, -1, -1, -3) == 24);
            CHECK(swar_sw_affine_farrar_score(p, 2, -1, -2, -2) == 18);
            const FarrarPair q = swapped ? pair(codes("ACGTACGT"), codes("ACGTTACGT"))
                                         : pair(codes("ACGTTACGT"), codes("ACGTACGT"));
            // Eight matches, 16, less the one gap symbol, 2, give 14; affine opening -3 gives 13.
            CHECK(swar_sw_linear_farrar_score(q, 2, -1, -2) == 14);
            CHECK(swar_sw_affine_farrar_score(q, 2, -1, -3, -1) == 13);
        }
        CHECK(swar_sw_linear_farrar_score(pair(gattaca, gcatgct), 1, -1, -1) == 2);
        CHECK(swar_sw_affine_farrar_score(pair(gattaca, gcatgct), 1, -1, -2, -1) == 2);
        CHECK(swar_nw_affine_farrar_score(pair(gattaca, gcatgct), 1, -1, -2, -1) == -1);
        // Filler positions score `mismatch` = 1 and grow every column, but never count.
        CHECK(swar_sw_linear_farrar_score(pair(one, codes("AAAA")), 2, 1, -1) == 2);
        CHECK(swar_sw_affine_farrar_score(pair(one, codes("AAAA")), 2, 1, -3, -1) == 2);
        // One A matched for 2, nineteen gapped for -3 - 18 = -21: -19.
        CHECK(swar_nw_affine_farrar_score(pair(a20, one), 2, -1, -3, -1) == -19);
        CHECK(swar_nw_affine_farrar_score(pair(a16, one), 2, -1, -3, -1) == -15);
        CHECK(swar_nw_affine_farrar_score(pair(a9, one), 2, -1, -3, -1) == -8);
        CHECK(swar_nw_affine_farrar_score(pair(a8, a8), 2, -1, -3, -1) == 16);
        // With opening -1 above extension -3, each of the 15 gapped A's is charged as a fresh
        // opening: -15 + 2 = -13.
        CHECK(swar_nw_affine_farrar_score(pair(a16, one), 2, -1, -1, -3) == -13);
        // Eight matches, 16, and one gap symbol at opening -2: 14.
        CHECK(swar_nw_affine_farrar_score(pair(codes("ACGTACGT"), codes("ACGTTACGT")), 2, -2, -2,
                                          -3) == 14);
        CHECK(swar_nw_affine_farrar_score(pair(codes("ACGTACGT"), codes("ACGTTACGT")), 2, -2, -3,
                                          1) == 13);
        // Three matches, 6, one gapped C for -3: 3.
        CHECK(swar_nw_affine_farrar_score(pair(codes("ACGT"), codes("AGT")), 2, -1, -3, -1) == 3);
        // Two matches, 4, one gap of two for -3 - 1: 0.
        CHECK(swar_nw_affine_farrar_score(pair(codes("AAAA"), codes("AA")), 2, -1, -3, -1) == 0);
        CHECK(swar_nw_affine_farrar_score(pair(codes(""), codes("")), 2, -1, -5, -1) == 0);
        // Empty against ACG is one gap of three: -5 - 1 - 1 = -7.
        CHECK(swar_nw_affine_farrar_score(pair(codes(""), codes("ACG")), 2, -1, -5, -1) == -7);
        CHECK(swar_nw_affine_farrar_score(pair(codes("ACGT"), codes("")), 2, -1, -5, -1) == -8);
        CHECK(swar_nw_affine_farrar_score(pair(a8, codes("")), 2, -1, -5, -1) == -12);
        CHECK(swar_sw_linear_farrar_score(pair(codes(""), codes("ACG")), 2, -1, -1) == 0);
        CHECK(swar_sw_affine_farrar_score(pair(codes("ACG"), codes("")), 2, -1, -3, -1) == 0);
    }
    const Codes acgt = codes("ACGT"), ttacgttt = codes("TTACGTTT");
    // ACGT occurs whole in TTACGTTT: four matches at 2.
    CHECK(swar_sw_linear_channel_score(acgt.data(), 4, ttacgttt.data(), 8, 2, -1, -1) == 8);
    CHECK(swar_sw_linear_token_score(8, acgt.data(), 4, ttacgttt.data(), 8, 2, -1, -1) == 8);
    // One match, 2, and nineteen linear gap symbols: -17.
    CHECK(swar_nw_linear_token_score(8, a20.data(), 20, one.data(), 1, 2, -1, -1) == -17);
    // Both sides empty with null pointers score 0.
    CHECK(swar_nw_linear_token_score(16, nullptr, 0, nullptr, 0, 2, -1, -1) == 0);
}

TEST_CASE("swar engines: width texts for widths the encoders never give") {
    // 12, 24 and 0 are not among the lane widths 8, 16, 32 and 64.
    const FarrarPair pair = make_pair(codes("AC"), codes("AG"), 12);
    CHECK(error_of([&] { swar_sw_linear_farrar_score(pair, 2, -1, -1); }) ==
          "RuntimeError: unsupported Farrar score width");
    CHECK(error_of([&] { swar_sw_affine_farrar_score(pair, 2, -1, -3, -1); }) ==
          "RuntimeError: unsupported SWAR affine Farrar score width");
    CHECK(error_of([&] { swar_nw_affine_farrar_score(pair, 2, -1, -3, -1); }) ==
          "RuntimeError: unsupported SWAR global affine Farrar score width");
    const std::uint8_t ac[] = {'A', 'C'};
    CHECK(error_of([&] { swar_sw_linear_token_score(24, ac, 2, ac, 2, 2, -1, -1); }) ==
          "RuntimeError: unsupported kernel width");
    CHECK(error_of([&] { swar_nw_linear_token_score(0, ac, 2, ac, 2, 2, -1, -1); }) ==
          "RuntimeError: unsupported kernel width");
}

TEST_CASE("swar prepared objects: alternatives, deep copies and moves") {
    using namespace tarnwick::backend_swar::detail;
    const Scores sc{2, -1, -3, -1};
    for (const std::uint8_t width : {8, 16, 32, 64}) {
        const FarrarPair pair = make_pair(codes("ACGTTACGTAACG"), codes("ACGTACGTTAC"), width);
        const Codes &q = pair.query_channels, &t = pair.target_channels;
        // The state alternative follows the width: 8, 16, 32 and 64 bits give indexes 0 to 3.
        const std::size_t index = width == 8 ? 0 : width == 16 ? 1 : width == 32 ? 2 : 3;

        auto linear = std::make_unique<PreparedSmithWatermanFarrarScore>(
            swar_make_prepared_score(pair, 2, -1, -1));
        CHECK(linear->state.index() == index);
        const std::int64_t l = swar_score_prepared(*linear);
        CHECK(l == local_reference(q, t, {2, -1, -1, -1}, true));
        PreparedSmithWatermanFarrarScore linear_copy = *linear;
        // Destroying the source first shows the copy does not depend on it.
        linear.reset();
        CHECK(swar_score_prepared(linear_copy) == l);

        auto affine = std::make_unique<PreparedAffineScore>(
            swar_make_prepared_affine_score(pair, 2, -1, -3, -1));
        CHECK(affine->state.index() == index);
        const std::int64_t local = swar_score_prepared_affine(*affine);
        const std::int64_t global = swar_score_prepared_nw_affine(*affine);
        CHECK(local == local_reference(q, t, sc, true));
        CHECK(global == global_reference(q, t, sc));
        PreparedAffineScore copy = *affine;
        // The copy owns buffers of its own: the source is gone before the copy is scored.
        affine.reset();
        CHECK(swar_score_prepared_nw_affine(copy) == global);
        CHECK(swar_score_prepared_affine(copy) == local);
        PreparedAffineScore moved = std::move(copy);
        // A moved-from object keeps its alternative.
        CHECK(moved.state.index() == index && copy.state.index() == index);
        CHECK(swar_score_prepared_affine(moved) == local);
        // For the lane widths, a moved-from state that has a profile holds empty buffers.
        if (index < 3) {
            std::visit(
                [](auto &state) {
                    if constexpr (requires { state.profile; })
                        CHECK(state.profile.empty() && state.target_row_offsets.empty());
                },
                copy.state);
        }
    }
    // A closed-form pair builds no profile in the lanes and is scored at once.
    const FarrarPair same = make_pair(codes("ACGT"), codes("ACGT"), 8);
    const auto known = swar_make_prepared_score(same, 2, -1, -1);
    // Identical sides at width 8 give a closed-form score, kept in the state with no profile
    // built.
    CHECK(std::get<0>(known.state).cached && std::get<0>(known.state).profile.empty());
    const FarrarPair wide = make_pair(codes("ACGT"), codes("ACGT"), 64);
    auto scalar = swar_make_prepared_score(wide, 2, -1, -1);
    // At width 64 the pair is scored on the scalar route: four matches at 2.
    CHECK(swar_score_prepared(scalar) == 8);
}
