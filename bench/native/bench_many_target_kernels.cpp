// Timing of the many-target kernels against scalar per-pair loops: one 40-byte query against
// 200,000 targets of 8 to 60 bytes, and a 150-byte query for the multi-word Levenshtein form.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "cpu/cpu_features.h"
#include "many_target/kernel_table.h"

using namespace tarnwick;

namespace {

// Scalar single-word Myers/Hyyro distance (query of 1 to 64 bytes).
std::uint64_t scalar_levenshtein(const std::uint64_t *pm, std::uint64_t m, const std::uint8_t *t,
                                 std::uint64_t n) {
    // vp starts with the low m bits set, one per query row; m == 64 is special-cased because
    // shifting by 64 is undefined. score starts at m, the distance from the whole query to an
    // empty target prefix.
    std::uint64_t vp = m == 64 ? ~0ull : (1ull << m) - 1, vn = 0, score = m;
    // top picks the bit of the last query row, whose vertical deltas carry the score; m must be at
    // least 1 or the shift count wraps.
    const std::uint64_t top = 1ull << (m - 1);
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t x = pm[t[j]] | vn;
        const std::uint64_t d0 = (((x & vp) + vp) ^ vp) | x;
        std::uint64_t hp = vn | ~(d0 | vp), hn = vp & d0;
        // Each target byte moves the last-row score by +1, 0 or -1, read from the horizontal
        // deltas at bit m-1.
        score += (hp & top) != 0;
        score -= (hn & top) != 0;
        // A 1 is shifted into hp because the top DP row grows by one per target byte.
        hp = (hp << 1) | 1;
        hn <<= 1;
        vp = hn | ~(d0 | hp);
        vn = d0 & hp;
    }
    return score;
}

// Scalar single-word restricted Damerau-Levenshtein after Hyyro (query of 1 to 64 bytes).
std::uint64_t scalar_osa(const std::uint64_t *pm, std::uint64_t m, const std::uint8_t *t,
                         std::uint64_t n) {
    std::uint64_t vp = m == 64 ? ~0ull : (1ull << m) - 1, vn = 0, score = m;
    // Both start at zero so the first target byte gets no transposition term.
    std::uint64_t d0_prev = 0, pm_prev = 0;
    const std::uint64_t top = 1ull << (m - 1);
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t p = pm[t[j]];
        // Bit i is set when query byte i-1 matches this target byte, query byte i matches the
        // previous one, and the previous column had no diagonal match at row i-1: an adjacent
        // swap.
        const std::uint64_t tr = ((~d0_prev & p) << 1) & pm_prev;
        const std::uint64_t d0 = (((p & vp) + vp) ^ vp) | tr | p | vn;
        std::uint64_t hp = vn | ~(d0 | vp), hn = vp & d0;
        score += (hp & top) != 0;
        score -= (hn & top) != 0;
        hp = (hp << 1) | 1;
        hn <<= 1;
        vp = hn | ~(d0 | hp);
        vn = d0 & hp;
        d0_prev = d0;
        pm_prev = p;
    }
    return score;
}

// Scalar bit-parallel Indel distance (query of 1 to 63 bytes).
std::uint64_t scalar_indel(const std::uint64_t *pm, std::uint64_t m, const std::uint8_t *t,
                           std::uint64_t n) {
    // m must stay below 64, since 1ull << 64 is undefined; main only calls this with m = 40.
    const std::uint64_t mask = (1ull << m) - 1;
    std::uint64_t v = mask;
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t u = v & pm[t[j]];
        // Zero bits of v mark query positions in a longest common subsequence, so they are counted
        // from the complement below.
        v = ((v + u) | (v - u)) & mask;
    }
    const std::uint64_t lcs = m - static_cast<std::uint64_t>(__builtin_popcountll(v));
    // Every byte outside the common subsequence is inserted or deleted: query "ab" against "b"
    // gives lcs 1 and distance 2 + 1 - 2 = 1.
    return m + n - 2 * lcs;
}

// Scalar bit-parallel Jaro-Winkler for both lengths at most 64.
double scalar_jaro_winkler(const std::uint64_t *pm, const std::uint8_t *q, std::uint64_t m,
                           const std::uint8_t *t, std::uint64_t n) {
    // Two empty strings score 1.0; one empty string scores 0.0.
    if (m == 0 || n == 0)
        return m == n ? 1.0 : 0.0;
    const std::uint64_t longer = m > n ? m : n;
    // The match window is half the longer length minus one, floored at 0: a longer length of 60
    // gives w = 29.
    const std::uint64_t w = longer >= 2 ? longer / 2 - 1 : 0;
    std::uint64_t used = 0, matched = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t lo = j > w ? j - w : 0, hi = j + w + 1 < m ? j + w + 1 : m;
        // Once j - w reaches m, no query position lies in range for target byte j.
        if (lo >= hi)
            continue;
        // Bits lo to hi-1; hi > lo >= 0 keeps the right shift below 64.
        const std::uint64_t window = (~0ull << lo) & (~0ull >> (64 - hi));
        const std::uint64_t candidate = pm[t[j]] & window & ~used;
        if (candidate) {
            // The lowest free query position is claimed, and target position j is marked; matched
            // needs n <= 64.
            used |= candidate & (0 - candidate);
            matched |= 1ull << j;
        }
    }
    const std::uint64_t c = static_cast<std::uint64_t>(__builtin_popcountll(used));
    if (c == 0)
        return 0.0;
    std::uint64_t mismatches = 0;
    // The k-th claimed query position is paired with the k-th matched target position, both in
    // ascending order; each unequal pair counts once.
    for (std::uint64_t k = 0; k < c; ++k) {
        mismatches += q[__builtin_ctzll(used)] != t[__builtin_ctzll(matched)];
        used &= used - 1;
        matched &= matched - 1;
    }
    const double cd = static_cast<double>(c);
    const double j = ((cd / double(m) + cd / double(n)) + (cd - double(mismatches / 2)) / cd) / 3.0;
    // The prefix boost applies only from 0.7 upward, the threshold also passed to the kernel.
    if (0.7 > j)
        return j;
    std::uint64_t l = 0;
    while (l < 4 && l < m && l < n && q[l] == t[l])
        ++l;
    // A prefix of at most 4 bytes pulls j toward 1: j = 0.8 with l = 2 gives 0.8 + 0.2 * 0.2 =
    // 0.84.
    return ((double(l) * 0.1) * (1.0 - j)) + j;
}

// Runs f seven times and keeps the fastest wall time in seconds, which filters out interruptions
// from other work.
template <class F> double best_seconds(F &&f) {
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = s < best ? s : best;
    }
    return best;
}

} // namespace

int main() {
    // A fixed seed makes every run use the same query and targets.
    std::mt19937_64 rng(7);
    const char letters[] = "abcdefghijklmnopqrstuvwxyz     ";
    // There are 31 readable characters, 26 letters and 5 spaces, so a space comes up about five
    // times as often as any one letter.
    auto letter = [&] { return static_cast<std::uint8_t>(letters[rng() % 31]); };
    std::vector<std::uint8_t> query(40);
    for (auto &c : query)
        c = letter();
    const std::size_t count = 200000;
    std::vector<std::vector<std::uint8_t>> targets(count);
    std::vector<const std::uint8_t *> data(count);
    std::vector<std::uint64_t> lengths(count);
    std::uint64_t longest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Lengths run from 8 + 0 to 8 + 52, so 8 to 60 bytes.
        targets[i].resize(8 + rng() % 53);
        for (auto &c : targets[i])
            c = letter();
        data[i] = targets[i].data();
        lengths[i] = targets[i].size();
        // The longest target length is passed to the Jaro kernels.
        longest = lengths[i] > longest ? lengths[i] : longest;
    }
    // Bit i of pm[c] is set where query byte i is c; one table serves all four scalar loops
    // because 40 bytes fit one word.
    std::uint64_t pm[256] = {};
    for (std::size_t i = 0; i < query.size(); ++i)
        pm[query[i]] |= 1ull << i;

    std::vector<std::int64_t> distances(count);
    std::vector<double> similarities(count);
    // Writing each loop's last result to a volatile keeps the compiler from discarding the timed
    // work.
    volatile std::int64_t sink = 0;
    const double scalar_lev = best_seconds([&] {
        for (std::size_t i = 0; i < count; ++i)
            distances[i] = static_cast<std::int64_t>(
                scalar_levenshtein(pm, query.size(), data[i], lengths[i]));
        sink = distances[count - 1];
    });
    const double scalar_jw = best_seconds([&] {
        for (std::size_t i = 0; i < count; ++i)
            similarities[i] =
                scalar_jaro_winkler(pm, query.data(), query.size(), data[i], lengths[i]);
        sink = static_cast<std::int64_t>(similarities[count - 1] * 1000);
    });
    // The output vectors are reused by every later run, so each scalar reference is copied before
    // the next loop overwrites it.
    const std::vector<std::int64_t> scalar_distances = distances;
    const std::vector<double> scalar_similarities = similarities;
    const double scalar_dl = best_seconds([&] {
        for (std::size_t i = 0; i < count; ++i)
            distances[i] =
                static_cast<std::int64_t>(scalar_osa(pm, query.size(), data[i], lengths[i]));
        sink = distances[count - 1];
    });
    const std::vector<std::int64_t> scalar_osa_distances = distances;
    const double scalar_in = best_seconds([&] {
        for (std::size_t i = 0; i < count; ++i)
            distances[i] =
                static_cast<std::int64_t>(scalar_indel(pm, query.size(), data[i], lengths[i]));
        sink = distances[count - 1];
    });
    const std::vector<std::int64_t> scalar_indel_distances = distances;
    std::vector<std::uint8_t> long_query(150);
    for (auto &c : long_query)
        c = letter();
    // One result vector per instruction set. The 150-byte query exceeds the scalar one-word limit,
    // so the two vector results are checked against each other instead of against scalar.
    std::vector<std::int64_t> long_distances[2];
    std::printf("40-byte query vs %zu targets of 8..60 bytes (best of 7)\n", count);
    std::printf("%-34s %9.2f ms\n", "scalar Levenshtein loop", scalar_lev * 1e3);
    std::printf("%-34s %9.2f ms\n", "scalar Jaro-Winkler loop", scalar_jw * 1e3);
    std::printf("%-34s %9.2f ms\n", "scalar Damerau-Levenshtein loop", scalar_dl * 1e3);
    std::printf("%-34s %9.2f ms\n", "scalar Indel loop", scalar_in * 1e3);

    struct Isa {
        const char *name;
        bool supported;
        const ManyTargetKernels *kernels;
    };
    const CpuFeatures &f = cpu_features();
    // The 256-bit AVX-512 variant also needs AVX-512 BW and VL support.
    const Isa isas[] = {
        {"avx2", f.avx2, &avx2_many_target_kernels()},
        {"avx10_256", f.avx2 && has_avx512_bw_vl(f), &avx10_256_many_target_kernels()}};
    // Every target gets the same cutoff of 5; this run's output is not compared.
    std::vector<std::uint64_t> cutoffs(count, 5);
    for (int i = 0; i < 2; ++i) {
        const Isa &isa = isas[i];
        if (!isa.supported)
            continue;
        const ManyTargetKernels &k = *isa.kernels;
        const double lev = best_seconds([&] {
            k.levenshtein_multi_target(query.data(), query.size(), data.data(), lengths.data(),
                                       count, nullptr, distances.data());
        });
        const bool lev_ok = distances == scalar_distances;
        const double lev_cut = best_seconds([&] {
            k.levenshtein_multi_target(query.data(), query.size(), data.data(), lengths.data(),
                                       count, cutoffs.data(), distances.data());
        });
        // 0.1, 0.7 and 4 are the prefix weight, boost threshold and prefix limit that
        // scalar_jaro_winkler hard-codes.
        const double jw = best_seconds([&] {
            k.jaro_winkler_multi_target(query.data(), query.size(), data.data(), lengths.data(),
                                        count, longest, 0.1, 0.7, 4, similarities.data());
        });
        const bool jw_ok = similarities == scalar_similarities;
        // Jaro has no scalar loop, so its line prints no speed ratio.
        const double jaro = best_seconds([&] {
            k.jaro_multi_target(query.data(), query.size(), data.data(), lengths.data(), count,
                                longest, similarities.data());
        });
        const double dl = best_seconds([&] {
            k.damerau_levenshtein_multi_target(query.data(), query.size(), data.data(),
                                               lengths.data(), count, nullptr, distances.data());
        });
        const bool dl_ok = distances == scalar_osa_distances;
        const double in = best_seconds([&] {
            k.indel_multi_target(query.data(), query.size(), data.data(), lengths.data(), count,
                                 distances.data());
        });
        const bool in_ok = distances == scalar_indel_distances;
        // The vector is sized only when this instruction set runs, so a full size of slot 0 later
        // shows the AVX2 pass ran.
        long_distances[i].resize(count);
        const double lev_long = best_seconds([&] {
            k.levenshtein_multi_target(long_query.data(), long_query.size(), data.data(),
                                       lengths.data(), count, nullptr, long_distances[i].data());
        });
        // The x figure is scalar time over kernel time, so values above 1 mean the kernel is
        // faster.
        std::printf("%-10s %-23s %9.2f ms  x%.2f%s\n", isa.name, "Levenshtein", lev * 1e3,
                    scalar_lev / lev, lev_ok ? "" : "  MISMATCH");
        std::printf("%-10s %-23s %9.2f ms  x%.2f\n", isa.name, "Levenshtein, cutoff 5",
                    lev_cut * 1e3, scalar_lev / lev_cut);
        std::printf("%-10s %-23s %9.2f ms  x%.2f%s\n", isa.name, "Jaro-Winkler", jw * 1e3,
                    scalar_jw / jw, jw_ok ? "" : "  MISMATCH");
        std::printf("%-10s %-23s %9.2f ms\n", isa.name, "Jaro", jaro * 1e3);
        std::printf("%-10s %-23s %9.2f ms  x%.2f%s\n", isa.name, "Damerau-Levenshtein", dl * 1e3,
                    scalar_dl / dl, dl_ok ? "" : "  MISMATCH");
        std::printf("%-10s %-23s %9.2f ms  x%.2f%s\n", isa.name, "Indel", in * 1e3, scalar_in / in,
                    in_ok ? "" : "  MISMATCH");
        // A mismatch is reported only on the second pass, and only when AVX2 also produced
        // 150-byte results.
        std::printf("%-10s %-23s %9.2f ms%s\n", isa.name, "Levenshtein, 150 bytes", lev_long * 1e3,
                    i == 1 && long_distances[0].size() == count &&
                            long_distances[0] != long_distances[1]
                        ? "  MISMATCH"
                        : "");
    }
    return 0;
}
