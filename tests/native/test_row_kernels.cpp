// The row kernel tables of the vector backends against the scalar table, entry by entry, on
// seeded random byte inputs: every value must be equal, cutoff rule included.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "check.h"
#include "cpu/cpu_features.h"
#include "isa_tables.h"
#include "many_target/vector_row_kernels.h"

using namespace tarnwick;
using Bytes = std::vector<std::uint8_t>;

namespace {

using Table = native_test::IsaTable<RowKernels>;

// Tables of the vector backends this processor supports, each carrying a name for reports.
std::vector<Table> supported_tables() {
    return native_test::supported_isa_tables(&avx2_row_kernels, &avx10_256_row_kernels);
}

// One fixed seed drives every random choice, so the whole sweep reproduces from run to run.
struct Gen {
    std::mt19937_64 rng{20250117};

    // n must be nonzero; each caller either passes a positive size or guards the empty case first.
    std::uint64_t below(std::uint64_t n) { return rng() % n; }

    Bytes random(std::size_t length, const Bytes &alphabet) {
        Bytes s(length);
        for (auto &c : s)
            c = alphabet[below(alphabet.size())];
        return s;
    }

    // A few substitutions, insertions, deletions and adjacent swaps, so that distances are
    // small, cutoffs land near them and transpositions occur.
    Bytes mutate(Bytes s, const Bytes &alphabet, std::size_t max_length) {
        // Zero to five edits, each drawn from four kinds.
        const std::uint64_t edits = below(6);
        for (std::uint64_t e = 0; e < edits; ++e) {
            // For an empty string at is 0, and only the insertion case acts on it.
            const std::size_t at = s.empty() ? 0 : below(s.size());
            const std::uint8_t c = alphabet[below(alphabet.size())];
            switch (below(4)) {
            case 0:
                if (!s.empty())
                    s[at] = c;
                break;
            case 1:
                // The byte is inserted before position at, so an empty string gains its first byte
                // and a non-empty one never grows at its end.
                s.insert(s.begin() + static_cast<long>(at), c);
                break;
            case 2:
                if (!s.empty())
                    s.erase(s.begin() + static_cast<long>(at));
                break;
            default:
                if (s.size() >= 2) {
                    // When at is the last index the pair shifts left by one, so i + 1 always stays
                    // in range.
                    const std::size_t i = at + 1 < s.size() ? at : at - 1;
                    std::swap(s[i], s[i + 1]);
                }
            }
        }
        // Insertions can push a copy past the row's limit, and truncation keeps every target
        // within max_length.
        if (s.size() > max_length)
            s.resize(max_length);
        return s;
    }

    // Near copies of the query, unrelated strings and empty targets; every fourth row also has
    // targets longer than 256 bytes.
    std::vector<Bytes> targets(const Bytes &query, std::size_t count, const Bytes &alphabet,
                               std::size_t max_length) {
        std::vector<Bytes> out;
        for (std::size_t i = 0; i < count; ++i) {
            // One target in five is empty, two are mutated copies of the query and two are random
            // strings of any length up to max_length.
            switch (below(5)) {
            case 0:
                out.emplace_back();
                break;
            case 1:
            case 2:
                out.push_back(mutate(query, alphabet, max_length));
                break;
            default:
                out.push_back(random(below(max_length + 1), alphabet));
            }
        }
        return out;
    }
};

// Two- and four-letter alphabets, and one of raw bytes including 0, 0x7f, 0x80 and 0xff.
const std::vector<Bytes> alphabets = {
    {'a', 'b'},
    {'a', 'b', 'c', 'd'},
    {0, 1, 2, 0x7f, 0x80, 0xfe, 0xff},
};

// 257 and 300 lie past every kernel's query limit: the entries must still answer.
const std::size_t query_lengths[] = {0,   1,   2,   3,   7,   31,  63,  64, 65,
                                     100, 127, 128, 129, 255, 256, 257, 300};

// Sentinels that no kernel output can equal: a distance far below zero and a Jaro value outside 0
// to 1. A slot that still holds one was never written.
constexpr std::int64_t untouched = INT64_MIN + 12345;
constexpr double untouched_double = -7.0;

// Shared across all tests, so only the first twelve mismatches in the whole run are printed.
int reported = 0;

// Each mismatch counts as a failure even when it is not printed, and a cutoff of ~0 in the report
// marks a call made without cutoffs.
void mismatch(const char *table, const char *entry, std::size_t query_length,
              std::size_t target_length, std::uint64_t cutoff, double got, double want) {
    ++native_test::failures;
    if (++reported > 12)
        return;
    std::fprintf(stderr,
                 "  %s %s: query length %zu, target length %zu, cutoff %llu: got %.17g, want "
                 "%.17g\n",
                 table, entry, query_length, target_length, static_cast<unsigned long long>(cutoff),
                 got, want);
}

using DistanceEntry = void (*)(const std::uint8_t *, std::uint64_t, const std::uint8_t *const *,
                               const std::uint64_t *, std::uint64_t, const std::uint64_t *,
                               std::int64_t *);

// One input row: the query, its targets as parallel arrays, and the owning strings.
struct Row {
    Bytes query;
    std::vector<Bytes> targets;
    // Pointers are taken from the member targets after the move, so they point into the strings
    // this Row owns.
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
    // The longest target length, which is passed to the Jaro entries; it is 0 when every target is
    // empty.
    std::uint64_t longest = 0;

    Row(Bytes q, std::vector<Bytes> t) : query(std::move(q)), targets(std::move(t)) {
        for (const Bytes &s : targets) {
            data.push_back(s.data());
            lengths.push_back(s.size());
            longest = std::max<std::uint64_t>(longest, s.size());
        }
    }
    std::uint64_t count() const { return targets.size(); }
};

// Every row of the sweep: each alphabet, query length and target count 1 to 9.
template <class Body> void for_each_row(Body body) {
    // One generator serves the whole sweep of 3 alphabets × 17 query lengths × 9 counts = 459
    // rows, each drawn from the state the previous rows left.
    Gen gen;
    for (const Bytes &alphabet : alphabets)
        for (std::size_t query_length : query_lengths)
            for (std::size_t count = 1; count <= 9; ++count) {
                // One row in four allows targets up to 300 bytes, past 256, and the rest stay
                // within 80.
                const std::size_t max_target = gen.below(4) == 0 ? 300 : 80;
                Bytes query = gen.random(query_length, alphabet);
                auto targets = gen.targets(query, count, alphabet, max_target);
                // The row is a temporary, so body must not keep references into it after it
                // returns.
                body(Row(std::move(query), std::move(targets)), gen);
            }
}

// A distance entry of `table` against the scalar one: exact, then with per-target cutoffs of
// 0, just below, at and just above the distance, a random one and one near 2^64.
void check_distance_entry(const Table &table, const char *entry,
                          DistanceEntry RowKernels::*member) {
    // A pointer to member selects the same entry in the backend table and in the scalar one, so
    // this one routine checks both distance entries.
    const DistanceEntry real = table.kernels->*member;
    const DistanceEntry scalar = scalar_row_kernels().*member;
    for_each_row([&](const Row &row, Gen &gen) {
        const std::uint64_t n = row.count();
        // got has one extra slot holding the sentinel, to catch a kernel that writes past its n
        // results.
        std::vector<std::int64_t> exact(n), got(n + 1, untouched);
        // A null cutoff pointer asks for exact distances, and these also seed the cutoffs chosen
        // below.
        scalar(row.query.data(), row.query.size(), row.data.data(), row.lengths.data(), n, nullptr,
               exact.data());
        real(row.query.data(), row.query.size(), row.data.data(), row.lengths.data(), n, nullptr,
             got.data());
        for (std::uint64_t k = 0; k < n; ++k)
            if (got[k] != exact[k])
                mismatch(table.name, entry, row.query.size(), row.lengths[k], ~0ull, double(got[k]),
                         double(exact[k]));
        CHECK(got[n] == untouched);

        for (std::uint64_t round = 0; round < 6; ++round) {
            std::vector<std::uint64_t> cutoffs(n);
            for (std::uint64_t k = 0; k < n; ++k) {
                const auto d = static_cast<std::uint64_t>(exact[k]);
                // For d = 0 the just-below choice stays 0 instead of wrapping, and gen.below(d +
                // 3) draws from 0 to d + 2.
                const std::uint64_t choices[] = {0,     d == 0 ? 0 : d - 1, d,
                                                 d + 1, gen.below(d + 3),   ~std::uint64_t{0} - 1};
                // The index (round + k) mod 6 gives each target every choice once over the six
                // rounds, and gives neighbouring targets different choices in the same round.
                cutoffs[k] = choices[(round + k) % 6];
            }
            std::vector<std::int64_t> want(n);
            // The sentinel is restored before each call, so a stale value from an earlier pass
            // cannot pass for a write.
            std::fill(got.begin(), got.end(), untouched);
            // The reference is the scalar entry under the same cutoffs, so whatever the cutoff
            // rule reports for a distance above its cutoff must be matched exactly.
            scalar(row.query.data(), row.query.size(), row.data.data(), row.lengths.data(), n,
                   cutoffs.data(), want.data());
            real(row.query.data(), row.query.size(), row.data.data(), row.lengths.data(), n,
                 cutoffs.data(), got.data());
            for (std::uint64_t k = 0; k < n; ++k)
                if (got[k] != want[k])
                    mismatch(table.name, entry, row.query.size(), row.lengths[k], cutoffs[k],
                             double(got[k]), double(want[k]));
            CHECK(got[n] == untouched);
        }
    });
}

} // namespace

TEST_CASE("row tables: Levenshtein and restricted Damerau-Levenshtein equal the scalar table") {
    for (const Table &table : supported_tables()) {
        // Both batch distance entries share one signature and so share one checker.
        check_distance_entry(table, "levenshtein", &RowKernels::levenshtein);
        check_distance_entry(table, "damerau_levenshtein", &RowKernels::damerau_levenshtein);
    }
}

TEST_CASE("row tables: Indel and the three pair entries equal the scalar table") {
    using PairEntry =
        std::int64_t (*)(const std::uint8_t *, std::uint64_t, const std::uint8_t *, std::uint64_t);
    // Each pair entry takes one target and returns its value, so it is checked target by target.
    const struct {
        const char *name;
        PairEntry RowKernels::*member;
    } pair_entries[] = {
        {"damerau_levenshtein_pair", &RowKernels::damerau_levenshtein_pair},
        {"indel_pair", &RowKernels::indel_pair},
        {"true_damerau_levenshtein_pair", &RowKernels::true_damerau_levenshtein_pair},
    };
    for (const Table &table : supported_tables())
        for_each_row([&](const Row &row, Gen &) {
            const std::uint64_t n = row.count();
            const std::uint64_t lq = row.query.size();
            std::vector<std::int64_t> want(n), got(n + 1, untouched);
            // Indel's batch entry takes no cutoffs, so only the exact pass runs for it.
            scalar_row_kernels().indel(row.query.data(), lq, row.data.data(), row.lengths.data(), n,
                                       want.data());
            table.kernels->indel(row.query.data(), lq, row.data.data(), row.lengths.data(), n,
                                 got.data());
            for (std::uint64_t k = 0; k < n; ++k)
                if (got[k] != want[k])
                    mismatch(table.name, "indel", lq, row.lengths[k], ~0ull, double(got[k]),
                             double(want[k]));
            CHECK(got[n] == untouched);

            for (const auto &entry : pair_entries)
                for (std::uint64_t k = 0; k < n; ++k) {
                    // The scalar reference is computed separately for each query and target pair.
                    const std::int64_t w = (scalar_row_kernels().*entry.member)(
                        row.query.data(), lq, row.data[k], row.lengths[k]);
                    const std::int64_t g = (table.kernels->*entry.member)(
                        row.query.data(), lq, row.data[k], row.lengths[k]);
                    if (g != w)
                        mismatch(table.name, entry.name, lq, row.lengths[k], ~0ull, double(g),
                                 double(w));
                }
        });
}

TEST_CASE("row tables: Jaro equals the scalar table bit for bit, whatever longest is passed") {
    for (const Table &table : supported_tables())
        for_each_row([&](const Row &row, Gen &) {
            const std::uint64_t n = row.count();
            const std::uint64_t lq = row.query.size();
            std::vector<double> want(n);
            // The reference is always given the true longest length.
            scalar_row_kernels().jaro(row.query.data(), lq, row.data.data(), row.lengths.data(), n,
                                      row.longest, want.data());
            // The true longest length, and a stale 0 that would size the kernel too small.
            for (const std::uint64_t longest : {row.longest, std::uint64_t{0}}) {
                // Each longest value gets a fresh sentinel-filled buffer, so results from the
                // first call cannot hide a missing write in the second.
                std::vector<double> got(n + 1, untouched_double);
                table.kernels->jaro(row.query.data(), lq, row.data.data(), row.lengths.data(), n,
                                    longest, got.data());
                for (std::uint64_t k = 0; k < n; ++k)
                    if (got[k] != want[k])
                        mismatch(table.name, "jaro", lq, row.lengths[k], ~0ull, got[k], want[k]);
                CHECK(got[n] == untouched_double);
            }
        });
}
