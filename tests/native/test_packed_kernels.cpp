// The packed-target kernels of every instruction set this processor runs, at every lane width,
// against the scalar row kernels pair by pair: targets of every length 0 to 64 mixed in each
// lane class, queries of 0 to 256 bytes, whole groups and runs of groups, tiles of rows.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "check.h"
#include "isa_tables.h"
#include "many_target/cdist_runtime.h"
#include "many_target/kernel_table.h"
#include "many_target/target_pack.h"

using namespace tarnwick;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Parallel arrays over the targets: data and lengths point into targets in the same order, the
// form TargetPack and the scalar kernels take.
struct Inputs {
    std::vector<Bytes> targets;
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
};

// Many targets of each length from 0 to 70 (past the packed limit too), in shuffled order so
// that every class's groups hold mixed lengths and indices far apart.
Inputs make_targets(std::mt19937_64 &rng, const Bytes &alphabet) {
    Inputs in;
    // 71 lengths × 5 copies give 355 targets, and the copies of lengths 65 to 70 are the ones that
    // exceed the packed limit.
    for (std::uint64_t length = 0; length <= 70; ++length)
        for (int copy = 0; copy < 5; ++copy) {
            Bytes t(length);
            for (auto &c : t)
                c = alphabet[rng() % alphabet.size()];
            in.targets.push_back(std::move(t));
        }
    // The pointer and length arrays are built only after the shuffle, so they follow the shuffled
    // order.
    std::shuffle(in.targets.begin(), in.targets.end(), rng);
    for (const Bytes &t : in.targets) {
        in.data.push_back(t.data());
        in.lengths.push_back(t.size());
    }
    return in;
}

Bytes make_query(std::mt19937_64 &rng, const Bytes &alphabet, std::uint64_t length) {
    Bytes q(length);
    for (auto &c : q)
        c = alphabet[rng() % alphabet.size()];
    return q;
}

// A shared count of printed mismatches, so at most ten lines reach stderr however many comparisons
// fail.
int reported = 0;

template <class T>
void mismatch(const char *isa, const char *what, std::size_t lq, std::size_t lt, T got, T want) {
    ++native_test::failures;
    if (++reported <= 10)
        std::fprintf(stderr, "  %s %s: query %zu target %zu: got %.17g want %.17g\n", isa, what, lq,
                     lt, static_cast<double>(got), static_cast<double>(want));
}

} // namespace

TEST_CASE("packed kernels: every lane width and metric equals the scalar row kernels") {
    // Only the tables whose instruction sets this processor runs are tested, with the scalar row
    // kernels as the reference.
    const auto tables = native_test::supported_isa_tables(&avx2_many_target_kernels,
                                                          &avx10_256_many_target_kernels);
    const RowKernels &scalar = scalar_row_kernels();
    // All four lane classes are enabled, so every target within the packed limit lands in some
    // class.
    const bool all_classes[TargetPack::class_count] = {true, true, true, true};
    std::mt19937_64 rng(20260115);
    const std::vector<Bytes> alphabets = {
        {'a', 'b'}, {'a', 'b', 'c', 'd', 'e'}, {0, 1, 0x7f, 0x80, 0xff}};
    // Lengths on and either side of 8, 16, 32 and 64, larger ones up to 256, and 0 for the empty
    // query.
    const std::uint64_t query_lengths[] = {0,  1,  7,  8,  9,  15,  16,  17,  31,
                                           32, 33, 63, 64, 65, 100, 128, 200, 256};
    for (const Bytes &alphabet : alphabets) {
        const Inputs in = make_targets(rng, alphabet);
        const std::uint64_t nt = in.targets.size();
        const TargetPack pack(in.data.data(), in.lengths.data(), nt, all_classes);
        // Six lengths, 65 to 70, times five copies exceed packed_target_max_length, so 30 targets
        // stay outside the classes.
        CHECK(pack.long_targets().size() == 6 * 5);
        // Tiles of three queries of different lengths.
        for (std::size_t first = 0; first < std::size(query_lengths); first += 3) {
            std::vector<Bytes> queries, codes;
            for (std::size_t r = first; r < first + 3 && r < std::size(query_lengths); ++r)
                queries.push_back(make_query(rng, alphabet, query_lengths[r]));
            const std::uint64_t rows = queries.size();
            std::vector<const std::uint8_t *> code_rows;
            std::vector<std::uint64_t> lengths;
            for (const Bytes &q : queries) {
                codes.emplace_back(q.size());
                // Queries are recoded through the pack before any kernel sees them, while the
                // original bytes are kept for the scalar reference.
                pack.recode(q.data(), q.size(), codes.back().data());
                code_rows.push_back(codes.back().data());
                lengths.push_back(q.size());
            }
            for (const auto &isa : tables) {
                const ManyTargetKernels &k = *isa.kernels;
                for (const PackedMetric metric :
                     {PackedMetric::levenshtein, PackedMetric::damerau_levenshtein,
                      PackedMetric::indel}) {
                    // Outputs start at −1, which no distance can be, so a pair that the packed
                    // kernels never write shows up as a mismatch.
                    std::vector<std::vector<std::int64_t>> got(rows,
                                                               std::vector<std::int64_t>(nt, -1));
                    std::vector<std::int64_t *> out;
                    for (auto &row : got)
                        out.push_back(row.data());
                    const PackedQueries<std::int64_t> tile{code_rows.data(), lengths.data(),
                                                           out.data(), rows};
                    for (int c = 0; c < TargetPack::class_count; ++c) {
                        const PackedClassView &view = pack.lane_class(c).view;
                        // Runs of one and of five groups.
                        for (std::uint64_t g = 0; g < view.groups; g += 1 + (g % 2) * 4)
                            k.packed_distances(view, metric, g,
                                               std::min(view.groups, g + 1 + (g % 2) * 4), tile);
                    }
                    for (std::uint64_t r = 0; r < rows; ++r)
                        for (std::uint64_t t = 0; t < nt; ++t) {
                            // Long targets belong to no class, so they have no packed result to
                            // compare.
                            if (in.lengths[t] > packed_target_max_length)
                                continue;
                            std::int64_t want;
                            const Bytes &q = queries[r];
                            const auto *d = &in.data[t];
                            const auto *l = &in.lengths[t];
                            // Each reference is a one-target scalar call: Levenshtein with no
                            // cutoffs, the Damerau-Levenshtein pair entry, and Indel.
                            if (metric == PackedMetric::levenshtein)
                                scalar.levenshtein(q.data(), q.size(), d, l, 1, nullptr, &want);
                            else if (metric == PackedMetric::damerau_levenshtein)
                                want = scalar.damerau_levenshtein_pair(q.data(), q.size(), *d, *l);
                            else
                                scalar.indel(q.data(), q.size(), d, l, 1, &want);
                            if (got[r][t] != want)
                                mismatch(isa.name, "distance", q.size(), *l, got[r][t], want);
                        }
                }
                // Jaro results are doubles, again started at −1, a value outside the Jaro range.
                std::vector<std::vector<double>> got(rows, std::vector<double>(nt, -1.0));
                std::vector<double *> out;
                for (auto &row : got)
                    out.push_back(row.data());
                const PackedQueries<double> tile{code_rows.data(), lengths.data(), out.data(),
                                                 rows};
                for (int c = 0; c < TargetPack::class_count; ++c) {
                    const PackedClassView &view = pack.lane_class(c).view;
                    // Here each class is handled in one call over all its groups, with the shared
                    // quotient table.
                    k.packed_jaro(view, 0, view.groups, tile, jaro_quotients());
                }
                for (std::uint64_t r = 0; r < rows; ++r)
                    for (std::uint64_t t = 0; t < nt; ++t) {
                        if (in.lengths[t] > packed_target_max_length)
                            continue;
                        double want;
                        const Bytes &q = queries[r];
                        // For this single-target reference, the target's own length is passed as
                        // the longest length.
                        scalar.jaro(q.data(), q.size(), &in.data[t], &in.lengths[t], 1,
                                    in.lengths[t], &want);
                        // The comparison is exact, so the packed Jaro must equal the scalar value
                        // bit for bit.
                        if (got[r][t] != want)
                            mismatch(isa.name, "jaro", q.size(), in.lengths[t], got[r][t], want);
                    }
            }
        }
    }
}
