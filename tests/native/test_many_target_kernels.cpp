// Many-target metric kernels of every instruction set this processor runs, against plain
// dynamic programmes written from the recurrences.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "check.h"
#include "cpu/cpu_features.h"
#include "isa_tables.h"
#include "many_target/kernel_table.h"

using namespace tarnwick;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Isa = native_test::IsaTable<ManyTargetKernels>;

// Each entry carries a name and a kernel table. native_test::supported_isa_tables picks the
// entries from the two getters, and every check below repeats once per entry.
std::vector<Isa> supported_isas() {
    return native_test::supported_isa_tables(&avx2_many_target_kernels,
                                             &avx10_256_many_target_kernels);
}

// ---- plain references -------------------------------------------------------------------

std::uint64_t levenshtein_reference(const Bytes &a, const Bytes &b) {
    // Row j starts as j, the cost of building the first j target bytes from nothing.
    std::vector<std::uint64_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal carries the previous row's value at j - 1 into the next column, because row[j -
        // 1] is overwritten first. For example, ab against ba gives 2.
        std::uint64_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::uint64_t above = row[j];
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Optimal string alignment: adjacent transpositions, no substring edited twice.
std::uint64_t osa_reference(const Bytes &a, const Bytes &b) {
    const std::size_t m = a.size(), n = b.size();
    // The full table is kept because the transposition step reads two rows back.
    std::vector<std::vector<std::uint64_t>> d(m + 1, std::vector<std::uint64_t>(n + 1));
    for (std::size_t i = 0; i <= m; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= n; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= m; ++i)
        for (std::size_t j = 1; j <= n; ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            // Swapping an adjacent pair costs 1 from d[i-2][j-2]. ca against abc still costs 3,
            // because the swapped pair cannot then be edited again.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[m][n];
}

std::uint64_t indel_reference(const Bytes &a, const Bytes &b) {
    // Two rows of the longest-common-subsequence table; column 0 stays 0 in both.
    std::vector<std::uint64_t> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
        // After the swap, prev holds the newest row. So prev[b.size()] is the LCS, and it is 0
        // when a is empty, which makes the distance b.size().
        std::swap(prev, cur);
    }
    // abc against abd has LCS 2, so 3 + 3 - 2 * 2 = 2.
    return a.size() + b.size() - 2 * prev[b.size()];
}

// Jaro with each query position taking the first free target position in its window, and the
// final expression in the fixed order ((c/m + c/n) + (c - t)/c) / 3.
double jaro_reference(const Bytes &q, const Bytes &t) {
    const long m = static_cast<long>(q.size()), n = static_cast<long>(t.size());
    if (m == 0 && n == 0)
        return 1.0;
    if (m == 0 || n == 0)
        return 0.0;
    const long longer = std::max(m, n);
    // A longer side of 1 gives 1 - 1 = 0 instead of 0 / 2 - 1 = -1. Sides of 2 and 3 give 0 and 4
    // gives 1. The scan below clamps j to 0 through n - 1.
    const long w = (longer == 1 ? 1 : longer / 2) - 1;
    std::vector<char> query_matched(m, 0), target_matched(n, 0);
    std::uint64_t c = 0;
    for (long i = 0; i < m; ++i)
        for (long j = std::max(0L, i - w); j <= std::min(n - 1, i + w); ++j)
            if (!target_matched[j] && t[j] == q[i]) {
                query_matched[i] = target_matched[j] = 1;
                ++c;
                break;
            }
    if (c == 0)
        return 0.0;
    std::uint64_t mismatches = 0;
    long k = 0;
    // Walks the matched query positions in order and pairs each with the next matched target
    // position k. mismatches then counts position-wise differences between the two matched
    // sequences.
    for (long i = 0; i < m; ++i)
        if (query_matched[i]) {
            while (!target_matched[k])
                ++k;
            mismatches += q[i] != t[k];
            ++k;
        }
    const double cd = static_cast<double>(c);
    // mismatches / 2 is integer division, done before the conversion to double.
    const double td = static_cast<double>(mismatches / 2);
    return ((cd / static_cast<double>(m) + cd / static_cast<double>(n)) + (cd - td) / cd) / 3.0;
}

struct Winkler {
    double weight, threshold;
    std::uint64_t cap;
};

double jaro_winkler_reference(const Bytes &q, const Bytes &t, const Winkler &p) {
    const double j = jaro_reference(q, t);
    // A NaN threshold compares false, so the prefix rule stays on.
    if (p.threshold > j)
        return j;
    // The prefix may not pass the cap or either length. Cap 0 gives l = 0 and returns J unchanged.
    const std::uint64_t limit = std::min<std::uint64_t>({p.cap, q.size(), t.size()});
    std::uint64_t l = 0;
    while (l < limit && q[l] == t[l])
        ++l;
    return ((static_cast<double>(l) * p.weight) * (1.0 - j)) + j;
}

// ---- inputs ------------------------------------------------------------------------------

struct Gen {
    // The seed is fixed, and each test makes its own Gen inside the instruction-set loop, so every
    // kernel table sees the same inputs.
    std::mt19937_64 rng{20240611};

    // n must be nonzero; every call here passes at least 1.
    std::uint64_t below(std::uint64_t n) { return rng() % n; }

    Bytes random(std::size_t length, const Bytes &alphabet) {
        Bytes s(length);
        for (auto &c : s)
            c = alphabet[below(alphabet.size())];
        return s;
    }

    // With the 16-letter alphabet each 64-byte word of the query draws on its own four
    // letters, so most symbols miss whole words: the addition carry then has to ripple
    // through an all-ones word.
    Bytes query(std::size_t length, const Bytes &alphabet) {
        if (alphabet.size() != 16)
            return random(length, alphabet);
        Bytes s(length);
        // Position i draws from letters 4 * (i / 64) through 4 * (i / 64) + 3, so i = 130 uses
        // letters 8 to 11. Query lengths up to 256 stay inside the 16 letters.
        for (std::size_t i = 0; i < length; ++i)
            s[i] = alphabet[(i / 64) * 4 + below(4)];
        return s;
    }

    // A few substitutions, insertions, deletions and adjacent swaps of `base`.
    Bytes mutate(Bytes s, const Bytes &alphabet, int edits, std::size_t max_length) {
        for (int e = 0; e < edits; ++e) {
            const std::uint64_t kind = below(4);
            // On an empty string, at is 0 and only an insertion applies. A substitution or
            // deletion falls through and does nothing, as does a swap on fewer than two symbols.
            const std::size_t at = s.empty() ? 0 : below(s.size());
            const std::uint8_t c = alphabet[below(alphabet.size())];
            if (kind == 0 && !s.empty())
                s[at] = c;
            else if (kind == 1)
                s.insert(s.begin() + static_cast<long>(at), c);
            else if (kind == 2 && !s.empty())
                s.erase(s.begin() + static_cast<long>(at));
            else if (s.size() >= 2) {
                // The swap uses at and at + 1, stepping back by one when at is the last index.
                const std::size_t i = at + 1 < s.size() ? at : at - 1;
                std::swap(s[i], s[i + 1]);
            }
        }
        // Insertions may grow the copy past max_length, so it is cut back to that length.
        if (s.size() > max_length)
            s.resize(max_length);
        return s;
    }

    // Targets near the query (small distances, transpositions) mixed with unrelated ones.
    std::vector<Bytes> targets(const Bytes &query, std::size_t count, const Bytes &alphabet,
                               std::size_t max_length) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < count; ++i) {
            // A coin flip makes about half the targets near copies of the query with up to five
            // edits. The rest are random strings of length 0 to max_length.
            if (below(2) == 0)
                out.push_back(mutate(query, alphabet, static_cast<int>(below(6)), max_length));
            else
                out.push_back(random(below(max_length + 1), alphabet));
        }
        return out;
    }
};

// The 16-letter alphabet is the one Gen::query splits into groups of four per 64-byte word.
const std::vector<Bytes> alphabets = {
    {'a', 'b'},
    {'a', 'b', 'c', 'd'},
    {0, 1, 2, 0x7f, 0x80, 0xff}, // byte 0 is an ordinary symbol
    {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'},
};

// Counts that leave one group, two groups run side by side, and pairs followed by a lone group.
constexpr std::size_t target_counts[] = {1, 2, 3, 5, 7, 8, 9, 13};
// A sentinel far outside the distances these inputs produce. Outputs get count + 1 slots, so a
// write past count changes the last slot.
constexpr std::int64_t untouched = std::numeric_limits<std::int64_t>::min() + 12345;
// All bits set; it stands for no cutoff in reports.
constexpr std::uint64_t no_bound = ~std::uint64_t{0};

// Holds pointers into the caller's vectors, which must outlive it. longest is the bound passed to
// the Jaro kernels.
struct TargetArrays {
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
    std::uint64_t longest = 0;
    explicit TargetArrays(const std::vector<Bytes> &targets) {
        for (const Bytes &t : targets) {
            data.push_back(t.data());
            lengths.push_back(t.size());
            longest = std::max<std::uint64_t>(longest, t.size());
        }
    }
};

// Every failure is counted in native_test::failures, but only the first ten are printed.
int reported = 0;

void report(const char *isa, const char *what, std::size_t query_length, const Bytes &target,
            double got, double want, std::uint64_t cutoff = no_bound) {
    ++native_test::failures;
    if (++reported > 10)
        return;
    std::fprintf(stderr,
                 "  %s %s: query length %zu, target length %zu, cutoff %llu: got %.17g, "
                 "want %.17g\n",
                 isa, what, query_length, target.size(), static_cast<unsigned long long>(cutoff),
                 got, want);
}

// The rule every cutoff caller relies on: the distance when within the bound, else bound + 1,
// and an empty target always the query length.
std::int64_t capped(std::uint64_t distance, std::uint64_t cutoff, std::size_t target_length) {
    // Example: distance 5 with cutoff 3 reports 4, and distance 3 with cutoff 3 reports 3.
    if (target_length == 0 || distance <= cutoff)
        return static_cast<std::int64_t>(distance);
    return static_cast<std::int64_t>(cutoff + 1);
}

using DistanceKernel = void (*)(const std::uint8_t *, std::uint64_t, const std::uint8_t *const *,
                                const std::uint64_t *, std::uint64_t, const std::uint64_t *,
                                std::int64_t *);

// Runs one distance kernel with and without cutoffs on the given query lengths.
template <class Reference>
void check_distance_kernel(const char *what, DistanceKernel (*pick)(const ManyTargetKernels &),
                           const std::vector<std::size_t> &query_lengths,
                           std::size_t max_target_length, Reference reference) {
    for (const Isa &isa : supported_isas()) {
        Gen gen;
        // pick selects one member of the kernel table, so the same driver serves the Levenshtein
        // and the OSA kernels.
        const DistanceKernel kernel = pick(*isa.kernels);
        for (const Bytes &alphabet : alphabets)
            for (std::size_t query_length : query_lengths)
                for (std::size_t count : target_counts) {
                    const Bytes query = gen.query(query_length, alphabet);
                    const auto targets = gen.targets(query, count, alphabet, max_target_length);
                    const TargetArrays arrays(targets);
                    std::vector<std::uint64_t> want(count);
                    for (std::size_t i = 0; i < count; ++i)
                        want[i] = reference(query, targets[i]);

                    std::vector<std::int64_t> out(count + 1, untouched);
                    // A null cutoff pointer asks for plain distances.
                    kernel(query.data(), query_length, arrays.data.data(), arrays.lengths.data(),
                           count, nullptr, out.data());
                    for (std::size_t i = 0; i < count; ++i)
                        if (out[i] != static_cast<std::int64_t>(want[i]))
                            report(isa.name, what, query_length, targets[i], double(out[i]),
                                   double(want[i]));
                    // The slot past count must still hold the sentinel.
                    CHECK(out[count] == untouched);

                    // Bounds at, just below and just above the distance, 0, and far away.
                    for (int round = 0; round < 6; ++round) {
                        std::vector<std::uint64_t> cutoffs(count);
                        for (std::size_t i = 0; i < count; ++i) {
                            const std::uint64_t d = want[i];
                            // Choice (round + i) % 6 rotates, so over six rounds each target meets
                            // every bound, and neighbouring targets get different bounds in one
                            // call. d - 1 stays 0 when d = 0. no_bound - 1 exceeds any distance
                            // here, so it yields the plain distance.
                            const std::uint64_t choices[] = {
                                0, d == 0 ? 0 : d - 1, d, d + 1, gen.below(d + 3), no_bound - 1};
                            cutoffs[i] = choices[(round + i) % 6];
                        }
                        // Refilling with the sentinel exposes any slot the cutoff call leaves
                        // unwritten.
                        std::fill(out.begin(), out.end(), untouched);
                        kernel(query.data(), query_length, arrays.data.data(),
                               arrays.lengths.data(), count, cutoffs.data(), out.data());
                        for (std::size_t i = 0; i < count; ++i) {
                            const std::int64_t expected =
                                capped(want[i], cutoffs[i], targets[i].size());
                            if (out[i] != expected)
                                report(isa.name, what, query_length, targets[i], double(out[i]),
                                       double(expected), cutoffs[i]);
                        }
                        CHECK(out[count] == untouched);
                    }
                }
    }
}

// Lengths sit on both sides of 64, 128, 192 and 256, plus 0 and 1.
const std::vector<std::size_t> long_query_lengths = {0,   1,   63,  64,  65,  127,
                                                     128, 129, 192, 193, 255, 256};
// The OSA and indel checks stop at 64-byte queries.
const std::vector<std::size_t> short_query_lengths = {0, 1, 2, 5, 31, 63, 64};

} // namespace

TEST_CASE("levenshtein kernel equals the DP, with per-target cutoffs, up to 256-byte queries") {
    check_distance_kernel(
        "levenshtein", [](const ManyTargetKernels &k) { return k.levenshtein_multi_target; },
        long_query_lengths, 300, levenshtein_reference);
}

TEST_CASE("restricted Damerau-Levenshtein kernel equals the OSA DP, with cutoffs") {
    check_distance_kernel(
        "damerau-levenshtein",
        [](const ManyTargetKernels &k) { return k.damerau_levenshtein_multi_target; },
        short_query_lengths, 300, osa_reference);
}

TEST_CASE("transpositions: ab/ba costs 1, ca/abc costs 3") {
    for (const Isa &isa : supported_isas()) {
        const Bytes q1 = {'a', 'b'}, t1 = {'b', 'a'}, q2 = {'c', 'a'}, t2 = {'a', 'b', 'c'};
        const std::uint8_t *data1[] = {t1.data()}, *data2[] = {t2.data()};
        const std::uint64_t len1[] = {2}, len2[] = {3};
        std::int64_t out = -1;
        // ab/ba is one adjacent swap. ca/abc costs 3 because OSA cannot edit the swapped pair
        // again; the unrestricted distance would be 2.
        isa.kernels->damerau_levenshtein_multi_target(q1.data(), 2, data1, len1, 1, nullptr, &out);
        CHECK(out == 1);
        isa.kernels->damerau_levenshtein_multi_target(q2.data(), 2, data2, len2, 1, nullptr, &out);
        CHECK(out == 3);
    }
}

TEST_CASE("indel kernel equals query + target - 2 * LCS") {
    for (const Isa &isa : supported_isas()) {
        Gen gen;
        for (const Bytes &alphabet : alphabets)
            for (std::size_t query_length : short_query_lengths)
                for (std::size_t count : target_counts) {
                    const Bytes query = gen.query(query_length, alphabet);
                    const auto targets = gen.targets(query, count, alphabet, 300);
                    const TargetArrays arrays(targets);
                    std::vector<std::int64_t> out(count + 1, untouched);
                    // The indel kernel takes no cutoff argument.
                    isa.kernels->indel_multi_target(query.data(), query_length, arrays.data.data(),
                                                    arrays.lengths.data(), count, out.data());
                    for (std::size_t i = 0; i < count; ++i) {
                        const auto want =
                            static_cast<std::int64_t>(indel_reference(query, targets[i]));
                        if (out[i] != want)
                            report(isa.name, "indel", query_length, targets[i], double(out[i]),
                                   double(want));
                    }
                    CHECK(out[count] == untouched);
                }
    }
}

TEST_CASE("jaro and jaro-winkler kernels equal the reference bit for bit, alone and grouped") {
    const Winkler parameter_sets[] = {
        {0.1, 0.7, 4},                                      // the usual defaults
        {0.5, 0.0, 4},                                      // boosts above 1.0
        {0.1, std::numeric_limits<double>::quiet_NaN(), 4}, // NaN threshold boosts everything
        {0.25, 0.5, 0},                                     // cap 0: plain Jaro
        {-0.1, 0.3, 1000},                                  // negative weight, cap beyond lengths
    };
    const std::vector<std::size_t> jaro_query_lengths = {0,   1,   3,   63,  64,  65, 127,
                                                         128, 129, 192, 193, 255, 256};
    for (const Isa &isa : supported_isas()) {
        Gen gen;
        for (const Bytes &alphabet : alphabets)
            for (std::size_t query_length : jaro_query_lengths)
                for (std::size_t count : target_counts)
                    for (std::size_t max_target : {std::size_t{64}, std::size_t{256}}) {
                        const Bytes query = gen.query(query_length, alphabet);
                        const auto targets = gen.targets(query, count, alphabet, max_target);
                        const TargetArrays arrays(targets);
                        // -7.0 marks unwritten slots, including the extra one past count.
                        std::vector<double> out(count + 1, -7.0);
                        isa.kernels->jaro_multi_target(query.data(), query_length,
                                                       arrays.data.data(), arrays.lengths.data(),
                                                       count, arrays.longest, out.data());
                        for (std::size_t i = 0; i < count; ++i) {
                            const double want = jaro_reference(query, targets[i]);
                            if (out[i] != want)
                                report(isa.name, "jaro", query_length, targets[i], out[i], want);
                            // Alone, the pair may run another kernel; the value must not move.
                            double alone = -7.0;
                            // A single-target call on target i, with that target's own length as
                            // the bound.
                            isa.kernels->jaro_multi_target(query.data(), query_length,
                                                           &arrays.data[i], &arrays.lengths[i], 1,
                                                           arrays.lengths[i], &alone);
                            if (alone != want)
                                report(isa.name, "jaro alone", query_length, targets[i], alone,
                                       want);
                        }
                        CHECK(out[count] == -7.0);

                        for (const Winkler &p : parameter_sets) {
                            std::fill(out.begin(), out.end(), -7.0);
                            isa.kernels->jaro_winkler_multi_target(
                                query.data(), query_length, arrays.data.data(),
                                arrays.lengths.data(), count, arrays.longest, p.weight, p.threshold,
                                p.cap, out.data());
                            for (std::size_t i = 0; i < count; ++i) {
                                const double want = jaro_winkler_reference(query, targets[i], p);
                                if (out[i] != want)
                                    report(isa.name, "jaro-winkler", query_length, targets[i],
                                           out[i], want);
                            }
                            CHECK(out[count] == -7.0);
                        }
                    }
    }
}

TEST_CASE("jaro fixed points: MARTHA/MARHTA, swapped pairs, empty sides, 256 equal bytes") {
    for (const Isa &isa : supported_isas()) {
        const Bytes martha = {'M', 'A', 'R', 'T', 'H', 'A'};
        const Bytes marhta = {'M', 'A', 'R', 'H', 'T', 'A'};
        const Bytes ab = {'a', 'b'}, ba = {'b', 'a'}, empty, zeros(256, 0);
        const std::uint8_t *data[] = {marhta.data(), ba.data(), empty.data(), zeros.data()};
        const std::uint64_t lengths[] = {6, 2, 0, 256};
        double out[4];
        // c = 6, t = 1: 17/18 as the fixed expression rounds it
        const double martha_jaro = ((6.0 / 6.0 + 6.0 / 6.0) + (6.0 - 1.0) / 6.0) / 3.0;
        // Count 3 scores MARTHA against MARHTA, ba and the empty target. ba shares no byte with
        // MARTHA because the letters differ in case, and the empty target with a nonempty query
        // gives 0.
        isa.kernels->jaro_multi_target(martha.data(), 6, data, lengths, 3, 6, out);
        CHECK(out[0] == martha_jaro);
        CHECK(out[1] == 0.0);
        CHECK(out[2] == 0.0);
        isa.kernels->jaro_multi_target(ab.data(), 2, &data[1], &lengths[1], 1, 2, out);
        CHECK(out[0] == 0.0); // window 0: only equal positions may match
        isa.kernels->jaro_multi_target(empty.data(), 0, &data[2], &lengths[2], 1, 0, out);
        CHECK(out[0] == 1.0);
        // 256 zero bytes against themselves give 1, because zero is an ordinary symbol and every
        // position matches.
        isa.kernels->jaro_multi_target(zeros.data(), 256, &data[3], &lengths[3], 1, 256, out);
        CHECK(out[0] == 1.0);
        // Count 1 uses only MARHTA, whose shared prefix MAR gives l = 3.
        isa.kernels->jaro_winkler_multi_target(martha.data(), 6, data, lengths, 1, 6, 0.1, 0.7, 4,
                                               out);
        CHECK(out[0] == ((3 * 0.1) * (1.0 - martha_jaro)) + martha_jaro);
    }
}

// Every target ends right before a page that may not be read: a kernel that reads target bytes
// in words must never read past the last byte.
TEST_CASE("kernels read no byte past a target's end") {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t lengths_wanted[] = {0, 1, 2, 3, 7, 8, 9, 15, 16, 17, 40, 63, 64, 65, 200};
    constexpr std::size_t n = sizeof lengths_wanted / sizeof lengths_wanted[0];
    // Two pages per target: the second of each pair is made unreadable and the target is copied to
    // end right at its start, so any read past the last byte faults.
    void *region =
        mmap(nullptr, 2 * page * n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    CHECK(region != MAP_FAILED);
    if (region == MAP_FAILED)
        return;
    auto *bytes = static_cast<std::uint8_t *>(region);
    Gen gen;
    const Bytes alphabet = {'a', 'b', 'c', 'd'};
    const Bytes query = gen.random(40, alphabet);
    std::vector<Bytes> targets;
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t *guard = bytes + (2 * i + 1) * page;
        CHECK(mprotect(guard, page, PROT_NONE) == 0);
        targets.push_back(gen.random(lengths_wanted[i], alphabet));
        // An empty target's pointer is the start of its guard page, so the kernel must not read it
        // at all.
        std::uint8_t *at = guard - targets.back().size();
        if (!targets.back().empty()) // an empty vector's data() may be null
            std::memcpy(at, targets.back().data(), targets.back().size());
        data.push_back(at);
        lengths.push_back(targets.back().size());
    }
    for (const Isa &isa : supported_isas()) {
        std::vector<std::int64_t> out(n);
        std::vector<double> similarities(n);
        isa.kernels->levenshtein_multi_target(query.data(), query.size(), data.data(),
                                              lengths.data(), n, nullptr, out.data());
        for (std::size_t i = 0; i < n; ++i)
            CHECK(out[i] == static_cast<std::int64_t>(levenshtein_reference(query, targets[i])));
        isa.kernels->damerau_levenshtein_multi_target(query.data(), query.size(), data.data(),
                                                      lengths.data(), n, nullptr, out.data());
        for (std::size_t i = 0; i < n; ++i)
            CHECK(out[i] == static_cast<std::int64_t>(osa_reference(query, targets[i])));
        isa.kernels->indel_multi_target(query.data(), query.size(), data.data(), lengths.data(), n,
                                        out.data());
        for (std::size_t i = 0; i < n; ++i)
            CHECK(out[i] == static_cast<std::int64_t>(indel_reference(query, targets[i])));
        // 200 is the longest of the wanted lengths, passed as the bound.
        isa.kernels->jaro_multi_target(query.data(), query.size(), data.data(), lengths.data(), n,
                                       200, similarities.data());
        for (std::size_t i = 0; i < n; ++i)
            CHECK(similarities[i] == jaro_reference(query, targets[i]));
    }
    // Unmaps the whole region, guard pages included.
    munmap(region, 2 * page * n);
}

TEST_CASE("a count of 0 writes nothing") {
    for (const Isa &isa : supported_isas()) {
        const std::uint8_t query[] = {'a'};
        std::int64_t distances[1] = {untouched};
        double similarities[1] = {-7.0};
        const std::uint64_t cutoffs[1] = {0};
        // Count 0 with null target and length arrays, with and without cutoffs: no kernel may
        // touch either output slot.
        isa.kernels->levenshtein_multi_target(query, 1, nullptr, nullptr, 0, nullptr, distances);
        isa.kernels->levenshtein_multi_target(query, 1, nullptr, nullptr, 0, cutoffs, distances);
        isa.kernels->damerau_levenshtein_multi_target(query, 1, nullptr, nullptr, 0, nullptr,
                                                      distances);
        isa.kernels->indel_multi_target(query, 1, nullptr, nullptr, 0, distances);
        isa.kernels->jaro_multi_target(query, 1, nullptr, nullptr, 0, 0, similarities);
        isa.kernels->jaro_winkler_multi_target(query, 1, nullptr, nullptr, 0, 0, 0.1, 0.7, 4,
                                               similarities);
        CHECK(distances[0] == untouched);
        CHECK(similarities[0] == -7.0);
    }
}
