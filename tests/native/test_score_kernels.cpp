// The linear-gap score engines of the vector backends against plain dynamic programming, at
// every lane width the scores fit, on seeded random channel codes: striped local and global
// kernels (one pair, batch, prepared), the 1024-position form, the anti-diagonal kernels, and
// the closed-form shortcuts.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>

#include "check.h"
#include "isa_tables.h"
#include "score/score_engines.h"
#include "score/score_shortcuts.h"

using namespace tarnwick;
using Codes = std::vector<std::uint8_t>;

namespace {

using Table = native_test::IsaTable<ScoreEngines>;

// Each case below loops over whatever this returns for the AVX2 and AVX10.1 256-bit engine sets.
std::vector<Table> supported_tables() {
    return native_test::supported_isa_tables(&avx2_score_engines, &avx10_256_score_engines);
}

// Plain linear-gap dynamic programming. Local: borders 0, cells at least 0, the best cell.
// Global: borders k x gap, the corner. `free_border_gap` is the striped local model: a gap
// run that starts at the border earns nothing for its first symbol.
std::int64_t reference(const Codes &a, const Codes &b, std::int64_t match, std::int64_t mismatch,
                       std::int64_t gap, bool local, bool free_border_gap = false) {
    // m rows from `a`, n columns from `b`; only two rows of the matrix are kept at once.
    const std::size_t m = a.size(), n = b.size();
    // An empty side has no cells, so the best local cell is 0; a global pair with an empty side
    // still scores its border.
    if (local && (m == 0 || n == 0))
        return 0;
    std::vector<std::int64_t> prev(n + 1), cur(n + 1);
    for (std::size_t j = 0; j <= n; ++j)
        prev[j] = local ? 0 : gap * static_cast<std::int64_t>(j);
    std::int64_t best = 0;
    for (std::size_t i = 1; i <= m; ++i) {
        cur[0] = local ? 0 : gap * static_cast<std::int64_t>(i);
        for (std::size_t j = 1; j <= n; ++j) {
            const std::int64_t s = a[i - 1] == b[j - 1] ? match : mismatch;
            // In row 1 a vertical step from the border scores 0 instead of border + gap. With gap
            // at most 0 this changes nothing, since local cells are clamped to 0 anyway.
            const std::int64_t up = free_border_gap && i == 1 ? 0 : prev[j] + gap;
            // The same for a horizontal step out of column 0.
            const std::int64_t left = free_border_gap && j == 1 ? 0 : cur[j - 1] + gap;
            std::int64_t h = std::max({prev[j - 1] + s, up, left});
            if (local)
                h = std::max<std::int64_t>(h, 0);
            cur[j] = h;
            best = std::max(best, h);
        }
        // After the last row the swap leaves row m in `prev`, hence `prev[n]` is the global
        // corner.
        std::swap(prev, cur);
    }
    return local ? best : prev[n];
}

struct Gen {
    // Fixed seed: every run draws the same pairs and scores, so a failure repeats.
    std::mt19937_64 rng{20250611};
    std::int64_t between(std::int64_t lo, std::int64_t hi) {
        // Inclusive on both ends: between(-3, 2) gives one of six values.
        return lo + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(hi - lo + 1));
    }
    Codes random(std::size_t length, unsigned alphabet) {
        Codes s(length);
        for (auto &c : s)
            c = static_cast<std::uint8_t>('A' + rng() % alphabet);
        return s;
    }
};

// Widths whose signed range holds the score bound.
std::vector<std::uint8_t> widths_for(std::uint64_t bound) {
    // A width is kept only if the bound fits below its signed maximum; 64 is always kept. Bound
    // 200: 8 is dropped (127), 16, 32 and 64 stay.
    std::vector<std::uint8_t> widths;
    for (unsigned w : {8u, 16u, 32u, 64u})
        if (w == 64 || bound <= (std::uint64_t{1} << (w - 1)) - 1)
            widths.push_back(static_cast<std::uint8_t>(w));
    return widths;
}

FarrarPair pair_of(const Codes &a, const Codes &b, std::uint8_t width) {
    FarrarPair p;
    p.width = width;
    p.query_channels = a;
    p.target_channels = b;
    return p;
}

// The striped local kernels start gaps from the border at 0 when the gap is positive; the
// closed form they try first credits them.
std::int64_t striped_local_reference(const Codes &a, const Codes &b, std::int64_t match,
                                     std::int64_t mismatch, std::int64_t gap) {
    // For gap at most 0 the border rule of the striped kernels makes no difference, so plain local
    // DP is the answer.
    if (gap <= 0)
        return reference(a, b, match, mismatch, gap, true);
    // The striped kernel tries this closed form first, so when it is known it is the score the
    // kernel returns.
    const ScoreShortcut known =
        farrar_sw_score_shortcut(a.data(), a.size(), b.data(), b.size(), match, mismatch, gap);
    return known.known ? known.score : reference(a, b, match, mismatch, gap, true, true);
}

// One code per token of width/8 bytes, written into the token's first byte with the rest zero:
// width 16 turns {A, B} into {A, 0, B, 0}.
std::vector<std::uint8_t> tokens(const Codes &codes, unsigned width) {
    std::vector<std::uint8_t> out(codes.size() * width / 8);
    for (std::size_t i = 0; i < codes.size(); ++i)
        out[i * width / 8] = codes[i];
    return out;
}

} // namespace

TEST_CASE("closed-form shortcuts: the worked regimes") {
    const Codes abc{'A', 'B', 'C'}, axc{'A', 'X', 'C'}, xyz{'X', 'Y', 'Z'};
    auto sw = [](const Codes &a, const Codes &b, std::int64_t ma, std::int64_t mi, std::int64_t g) {
        return farrar_sw_score_shortcut(a.data(), a.size(), b.data(), b.size(), ma, mi, g);
    };
    auto nw = [](const Codes &a, const Codes &b, std::int64_t ma, std::int64_t mi, std::int64_t g) {
        return farrar_nw_score_shortcut(a.data(), a.size(), b.data(), b.size(), ma, mi, g);
    };
    const Codes three(3, 'A'), five(5, 'B'), four(4, 'A'), six(6, 'B');
    // An empty side is a known case scoring 0, whatever the positive gap.
    CHECK(sw(three, {}, 2, -1, 5).known && sw(three, {}, 2, -1, 5).score == 0);
    // With match equal to mismatch every aligned pair scores 2: three diagonal columns give 6.
    CHECK(sw(three, five, 2, 2, -1).score == 6);
    CHECK(sw(Codes(2, 'A'), Codes(3, 'B'), -1, -1, 2).score == 8);
    CHECK(sw(Codes(2, 'A'), five, 3, 3, 1).score == 9);
    CHECK(sw(Codes(2, 'A'), Codes(2, 'B'), 1, 1, 1).score == 3);
    CHECK(sw(four, six, 3, 3, -1).score == 12 && sw(four, six, 3, 3, 1).score == 14);
    // Gap 0 lets X skip at no cost: A and C match for 2 + 2 = 4.
    CHECK(sw(abc, axc, 2, -1, 0).known && sw(abc, axc, 2, -1, 0).score == 4);
    CHECK(sw(four, four, 2, 1, -1).score == 8 && !sw(abc, axc, 2, 1, -1).known);
    CHECK(!sw(abc, abc, 2, -1, 1).known);
    // Disjoint sides with nothing positive score 0 and are known.
    CHECK(sw(abc, xyz, 1, -1, -1).known && sw(abc, xyz, 1, -1, -1).score == 0);
    CHECK(!sw(abc, axc, 1, -1, -1).known);
    // The global border: three gap symbols at -2 give -6.
    CHECK(nw(three, {}, 2, -1, -2).score == -6);
    CHECK(nw(Codes(2, 'A'), five, 1, 1, -1).score == -1);
    CHECK(nw(five, Codes(3, 'B'), 1, 1, -1).score == 1);
    CHECK(nw(five, Codes(3, 'B'), -3, -3, -1).score == -8);
    CHECK(nw(Codes(2, 'A'), Codes(2, 'B'), 1, 1, 1).score == 4);
    // Match 0 with nothing positive: the identical pair scores 0 and is known.
    CHECK(nw(abc, abc, 0, -1, -1).known && nw(abc, abc, 0, -1, -1).score == 0);
    CHECK(!nw(abc, abc, 2, -1, 1).known);
    // Tokens above 255 never prove the sides disjoint.
    const std::uint16_t wide[] = {300, 1}, other[] = {2, 3};
    // Both argument orders are checked.
    CHECK(!sw_score_shortcut<std::uint16_t>(wide, 2, other, 2, 1, -1, -1).known);
    CHECK(!sw_score_shortcut<std::uint16_t>(other, 2, wide, 2, 1, -1, -1).known);
    // The shared common subsequence of a batch target serves both kinds.
    const LinearShortcuts both =
        farrar_linear_score_shortcuts(abc.data(), 3, axc.data(), 3, 3, -1, 0);
    CHECK(both.local.score == 6 && both.global.score == 6 && both.global.known);
}

TEST_CASE("linear score engines equal plain dynamic programming at every width") {
    Gen gen;
    for (const Table &table : supported_tables()) {
        const ScoreEngines &e = *table.kernels;
        int compared = 0;
        for (int trial = 0; trial < 600; ++trial) {
            const Codes a = gen.random(static_cast<std::size_t>(gen.between(0, 70)),
                                       static_cast<unsigned>(gen.between(1, 4)));
            const Codes b = gen.random(static_cast<std::size_t>(gen.between(0, 90)),
                                       static_cast<unsigned>(gen.between(1, 4)));
            const std::int64_t match = gen.between(-2, 4), mismatch = gen.between(-3, 2);
            const std::int64_t gap = gen.between(-3, 2);
            // No alignment has more than m + n columns, so this times the largest score magnitude
            // bounds every cell.
            std::int64_t top = std::max({std::abs(match), std::abs(mismatch), std::abs(gap)});
            const std::uint64_t bound = static_cast<std::uint64_t>(top) * (a.size() + b.size());
            const std::int64_t local = reference(a, b, match, mismatch, gap, true);
            const std::int64_t global = reference(a, b, match, mismatch, gap, false);
            // The striped local kernel is compared against its own border model, the anti-diagonal
            // local kernel against plain local DP.
            const std::int64_t striped_local = striped_local_reference(a, b, match, mismatch, gap);
            for (std::uint8_t w : widths_for(bound)) {
                const FarrarPair p = pair_of(a, b, w);
                const std::int64_t sw = e.sw_linear_farrar_score(p, match, mismatch, gap);
                const std::int64_t nw = e.nw_linear_farrar_score(p, match, mismatch, gap);
                // The anti-diagonal kernels read tokens of the lane width, not bare channel codes.
                const auto ta = tokens(a, w), tb = tokens(b, w);
                const std::int64_t ad_sw = e.sw_antidiagonal_score(
                    w, ta.data(), a.size(), tb.data(), b.size(), match, mismatch, gap);
                const std::int64_t ad_nw = e.nw_antidiagonal_score(
                    w, ta.data(), a.size(), tb.data(), b.size(), match, mismatch, gap);
                const bool ok =
                    sw == striped_local && nw == global && ad_sw == local && ad_nw == global;
                // The diagnostic line is printed before the check so a failure shows all four
                // scores and their expected values.
                if (!ok)
                    std::fprintf(stderr,
                                 "  %s w%u m=%zu n=%zu (%lld %lld %lld): sw %lld/%lld ad %lld/%lld"
                                 " nw %lld ad %lld want %lld\n",
                                 table.name, w, a.size(), b.size(), (long long)match,
                                 (long long)mismatch, (long long)gap, (long long)sw,
                                 (long long)striped_local, (long long)ad_sw, (long long)local,
                                 (long long)nw, (long long)ad_nw, (long long)global);
                CHECK(ok);
                ++compared;
            }
        }
        // Makes sure the random draws produced enough comparisons across widths for the case to
        // mean something.
        CHECK(compared > 1000);
    }
}

TEST_CASE("batch and prepared linear engines equal their one-pair scores") {
    Gen gen;
    for (const Table &table : supported_tables()) {
        const ScoreEngines &e = *table.kernels;
        for (int trial = 0; trial < 60; ++trial) {
            FarrarBatch batch;
            // One of 16, 32 or 64.
            batch.width = static_cast<std::uint8_t>(16 << gen.between(0, 2));
            batch.query_channels = gen.random(static_cast<std::size_t>(gen.between(0, 50)), 3);
            const int count = static_cast<int>(gen.between(0, 6));
            for (int t = 0; t < count; ++t)
                batch.target_channels.push_back(
                    t == 1 ? batch.query_channels
                           : gen.random(static_cast<std::size_t>(gen.between(0, 60)), 3));
            const std::int64_t match = gen.between(0, 3), mismatch = gen.between(-2, 1);
            const std::int64_t gap = gen.between(-2, 1);
            std::vector<std::int64_t> local_want, global_want;
            for (const Codes &t : batch.target_channels) {
                local_want.push_back(
                    striped_local_reference(batch.query_channels, t, match, mismatch, gap));
                global_want.push_back(
                    reference(batch.query_channels, t, match, mismatch, gap, false));
            }
            // Arguments 0 and 64 are layout and window, as named in the layout case below.
            const PreparedScoreBatch prepared(
                e.make_prepared_score_batch
                    ? e.make_prepared_score_batch(batch, match, mismatch, gap, 0, 64, 0)
                    : PreparedParts<PreparedBatchOps>{nullptr, nullptr, nullptr});
            // The batch route is optional per engine table.
            if (e.sw_linear_farrar_batch) {
                std::vector<std::int64_t> sw(count), nw(count);
                e.sw_linear_farrar_batch(batch, match, mismatch, gap, sw.data());
                e.nw_linear_farrar_batch(batch, match, mismatch, gap, nw.data());
                CHECK(sw == local_want && nw == global_want);
                // A copy evaluates like its source, both twice, local and global alternating.
                PreparedScoreBatch copy = prepared;
                for (int repeat = 0; repeat < 2; ++repeat)
                    for (const PreparedScoreBatch *b :
                         {&prepared, const_cast<const PreparedScoreBatch *>(&copy)}) {
                        CHECK(b->ops->target_count(b->state.get()) ==
                              static_cast<std::size_t>(count));
                        std::vector<std::int64_t> l(count), g(count);
                        b->ops->local_scores(b->state.get(), l.data());
                        b->ops->global_scores(b->state.get(), g.data());
                        CHECK(l == local_want && g == global_want);
                    }
            }
            for (int t = 0; t < count; ++t) {
                const FarrarPair p =
                    pair_of(batch.query_channels, batch.target_channels[t], batch.width);
                // Both settings of the last argument must give the same score.
                for (bool prefer : {false, true}) {
                    PreparedScore one(
                        e.make_prepared_score(p, match, mismatch, gap, 0, 64, 0, prefer));
                    const PreparedScore copy = one;
                    CHECK(one.ops->local_score(one.state.get()) == local_want[t]);
                    CHECK(copy.ops->local_score(copy.state.get()) == local_want[t]);
                    // The source is evaluated again after the copy ran.
                    CHECK(one.ops->local_score(one.state.get()) == local_want[t]);
                }
            }
        }
    }
}

TEST_CASE("profile layouts give the same local scores") {
    Gen gen;
    for (const Table &table : supported_tables()) {
        const ScoreEngines &e = *table.kernels;
        for (int trial = 0; trial < 40; ++trial) {
            // A 20-symbol query against a 200-symbol target, so most pairs mismatch and the scores
            // stay small.
            const Codes a = gen.random(static_cast<std::size_t>(gen.between(1, 60)), 20);
            const Codes b = gen.random(static_cast<std::size_t>(gen.between(1, 300)), 200);
            const std::uint8_t w = static_cast<std::uint8_t>(16 << gen.between(0, 2));
            const std::int64_t want = reference(a, b, 2, -1, -1, true);
            const FarrarPair p = pair_of(a, b, w);
            // Every layout with windows from 0 to above the target length must match plain DP.
            for (std::int32_t layout : {0, 1, 2, 3, 4})
                for (std::uint64_t window : {0u, 1u, 7u, 64u, 1000u}) {
                    PreparedScore s(e.make_prepared_score(p, 2, -1, -1, layout, window, 0, true));
                    CHECK(s.ops->local_score(s.state.get()) == want);
                }
            if (e.make_prepared_score_batch) {
                FarrarBatch batch;
                batch.width = w;
                batch.query_channels = a;
                // b twice, the query itself and an empty target in one batch.
                batch.target_channels = {b, a, Codes{}, b};
                for (std::int32_t layout : {0, 2, 3}) {
                    PreparedScoreBatch s(
                        e.make_prepared_score_batch(batch, 2, -1, -1, layout, 5, 0));
                    std::vector<std::int64_t> out(4);
                    s.ops->local_scores(s.state.get(), out.data());
                    // The query against itself scores one match per symbol, 2 each; the empty
                    // target scores 0.
                    CHECK(out[0] == want && out[3] == want && out[2] == 0 &&
                          out[1] == 2 * static_cast<std::int64_t>(a.size()));
                }
            }
        }
    }
}

TEST_CASE("1024-position queries and lane-crossing gaps") {
    Gen gen;
    for (const Table &table : supported_tables()) {
        const ScoreEngines &e = *table.kernels;
        for (int trial = 0; trial < 6; ++trial) {
            Codes a = gen.random(1024, 4);
            Codes b = a;
            // A long gap in the target crosses lane boundaries at every width.
            b.erase(b.begin() + 60 + trial * 20, b.begin() + 70 + trial * 23);
            for (auto &c : b)
                if (gen.between(0, 9) == 0)
                    c = 'A';
            const std::int64_t want_local = reference(a, b, 2, -1, -1, true);
            const std::int64_t want_global = reference(a, b, 2, -1, -1, false);
            for (std::uint8_t w : {16, 32, 64}) {
                const FarrarPair p = pair_of(a, b, w);
                CHECK(e.sw_linear_farrar_score(p, 2, -1, -1) == want_local);
                CHECK(e.nw_linear_farrar_score(p, 2, -1, -1) == want_global);
                // Three symbols copied from the query match it exactly: 3 × 3 = 9.
                const FarrarPair q = pair_of(a, Codes(a.begin() + 500, a.begin() + 503), w);
                CHECK(e.sw_linear_farrar_score(q, 3, -2, -2) == 9);
            }
        }
    }
}

TEST_CASE("width errors of the linear engines") {
    for (const Table &table : supported_tables()) {
        const ScoreEngines &e = *table.kernels;
        // Width 12 is none of the widths the engines accept.
        const FarrarPair p = pair_of({'A'}, {'A'}, 12);
        auto message = [](auto &&f) -> std::string {
            try {
                f();
            } catch (nanobind::python_error &err) {
                return nanobind::str(err.value()).c_str();
            }
            return "";
        };
        CHECK(message([&] { e.sw_linear_farrar_score(p, 2, -1, -1); }) ==
              "unsupported Farrar score width");
        CHECK(message([&] { e.nw_linear_farrar_score(p, 2, -1, -1); }) ==
              "unsupported global Farrar score width");
        CHECK(message([&] { e.make_prepared_score(p, 2, -1, -1, 0, 64, 0, false); }) ==
              "unsupported Farrar score width");
        const std::uint8_t token = 'A';
        CHECK(message([&] { e.sw_antidiagonal_score(12, &token, 1, &token, 1, 2, -1, 1); }) ==
              "unsupported kernel width");
        if (e.sw_linear_farrar_batch) {
            FarrarBatch b;
            b.width = 12;
            std::int64_t out = 0;
            CHECK(message([&] { e.sw_linear_farrar_batch(b, 2, -1, -1, &out); }) ==
                  "unsupported batch Farrar score width");
            CHECK(message([&] { e.make_prepared_score_batch(b, 2, -1, -1, 0, 64, 0); }) ==
                  "unsupported prepared batch Farrar score width");
        }
    }
}
