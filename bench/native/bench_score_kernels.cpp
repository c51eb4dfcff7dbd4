// Timing of the striped linear score engines on the benchmark workloads, with no Python in
// the way: one 400-residue query against 1,500 protein targets of 100 to 800 residues (batch,
// local and global, 16-bit lanes) and one 5 kb x 5 kb DNA pair. Prints the best of several
// runs in ms and GCUPS; run pinned to one core.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "cpu/cpu_features.h"
#include "score/score_engines.h"

using namespace tarnwick;

namespace {

template <class F> double best_ms(F &&f, int repeat) {
    double best = 1e30;
    for (int r = 0; r < repeat; ++r) {
        const auto start = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

std::vector<std::uint8_t> random_codes(std::mt19937_64 &rng, std::size_t n, const char *letters,
                                       std::size_t count) {
    std::vector<std::uint8_t> s(n);
    for (auto &c : s)
        c = static_cast<std::uint8_t>(letters[rng() % count]);
    return s;
}

void run(const char *name, const ScoreEngines &e) {
    std::mt19937_64 rng(7);
    const char *protein = "ARNDCQEGHILKMFPSTWYV";
    FarrarBatch batch;
    batch.width = 16;
    batch.query_channels = random_codes(rng, 400, protein, 20);
    double cells = 0;
    for (int t = 0; t < 1500; ++t) {
        batch.target_channels.push_back(random_codes(rng, 100 + rng() % 701, protein, 20));
        cells += 400.0 * static_cast<double>(batch.target_channels.back().size());
    }
    std::vector<std::int64_t> out(batch.target_channels.size());
    if (e.make_prepared_score_batch) {
        PreparedScoreBatch prepared(e.make_prepared_score_batch(batch, 2, -1, -1, 0, 64, 0));
        const double local =
            best_ms([&] { prepared.ops->local_scores(prepared.state.get(), out.data()); }, 9);
        const double global =
            best_ms([&] { prepared.ops->global_scores(prepared.state.get(), out.data()); }, 9);
        std::printf("%-10s protein batch local  %8.2f ms %6.2f GCUPS\n", name, local,
                    cells / local / 1e6);
        std::printf("%-10s protein batch global %8.2f ms %6.2f GCUPS\n", name, global,
                    cells / global / 1e6);
    }
    FarrarPair pair;
    pair.width = 16;
    pair.query_channels = random_codes(rng, 5000, "ACGT", 4);
    pair.target_channels = random_codes(rng, 5000, "ACGT", 4);
    const double dna = best_ms([&] { e.sw_linear_farrar_score(pair, 2, -1, -1); }, 9);
    std::printf("%-10s dna pair local       %8.2f ms %6.2f GCUPS\n", name, dna, 25e6 / dna / 1e6);
}

} // namespace

int main() {
    const CpuFeatures &f = cpu_features();
    if (f.avx2)
        run("avx2", avx2_score_engines());
    if (f.avx2 && has_avx512_bw_vl(f))
        run("avx10_256", avx10_256_score_engines());
}
