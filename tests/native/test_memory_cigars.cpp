// Internals of the memory-bounded CIGARs: the checkpoint interval and store, checked sizes,
// the score and ranges of the checkpointed engines against the full-matrix engines, and the
// passes of the linear-memory local CIGAR.
#include <cstdint>
#include <limits>
#include <new>
#include <random>
#include <stdexcept>
#include <string>

#include "check.h"
#include "cigar/affine_checkpoints.h"
#include "cigar/trade_cigar.h"
#include "traceback/affine_cigar.h"

using namespace tarnwick;
using native_test::failure_of;

namespace {

// Views a string's bytes as the engines' symbol codes without copying, so the pointer is only
// valid while the string lives.
const std::uint8_t *codes(const std::string &s) {
    return reinterpret_cast<const std::uint8_t *>(s.data());
}

// Results count as equal only when the CIGAR string, the score and all four range ends agree, so a
// checkpointed engine must reproduce the full-matrix traceback and not just its score.
bool same(const CigarResult &a, const CigarResult &b) {
    return a.cigar == b.cigar && a.score == b.score && a.query_start == b.query_start &&
           a.query_end == b.query_end && a.target_start == b.target_start &&
           a.target_end == b.target_end;
}

} // namespace

TEST_CASE("checkpoint interval and store shape") {
    // The interval falls as the query grows: 128 up to 511, 127 at 512, 65 at 1000, and 16 from
    // 4095 on, including a query of 2^20.
    const std::uint64_t lengths[] = {0, 511, 512, 1000, 4095, 4096, 1u << 20};
    const std::uint64_t intervals[] = {128, 128, 127, 65, 16, 16, 16};
    for (int k = 0; k < 7; ++k)
        CHECK(checkpoint_interval(lengths[k]) == intervals[k]);
    // A query of two intervals stores rows 0, 128 and 256, the last one never read.
    AffineCheckpoints<std::int16_t> store(256, 100);
    // count is query length / interval + 1 = 256 / 128 + 1 = 3, and row_length is target length +
    // 1 = 101.
    CHECK(store.interval == 128 && store.count == 3 && store.row_length == 101);
    // Each array holds count × row_length = 3 × 101 = 303 cells, one row per stored checkpoint.
    CHECK(store.h_rows.size() == 303 && store.f_rows.size() == 303);
    // The first and last cells both read as zero, so the store starts zero-filled across its whole
    // extent.
    CHECK(store.h_rows[302] == 0 && store.f_rows[0] == 0);
}

TEST_CASE("checkpoint stores and rows are checked before anything is allocated") {
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // count x row_length overflows: refused before a symbol of the null inputs is read.
    CHECK(failure_of([] {
              // With null sequences, any read before the size check would fault instead of
              // throwing, so getting the bad_alloc text shows that the check comes first.
              sw_affine_checkpointed_cigar<std::int8_t>(nullptr, std::uint64_t(1) << 63, nullptr,
                                                        std::uint64_t(1) << 40, 2, -1, -3, -1);
          }) == "bad_alloc");
    // A row length of top + 1 wraps to zero in 64 bits, so even an empty query must be refused.
    CHECK(failure_of([&] { AffineCheckpoints<std::int8_t>(0, top); }) == "bad_alloc");
    // 2^31 slots of 2^32 cells: representable, beyond the vector limit.
    CHECK(failure_of([] {
              // Here the product of 2^63 cells fits 64 bits and passes the overflow check, so the
              // failure comes from std::vector refusing a resize past its max_size, in the wording
              // libstdc++ uses.
              nw_affine_checkpointed_cigar<std::int8_t>(
                  nullptr, 16 * ((std::uint64_t(1) << 31) - 1), nullptr,
                  (std::uint64_t(1) << 32) - 1, 2, -1, -3, -1);
          }) == "length_error: vector::_M_default_append");
    // The linear-memory CIGAR also refuses a target length of 2^64 − 1 with bad_alloc before it
    // touches the null target.
    CHECK(failure_of([&] {
              sw_trade_cigar<std::int8_t>(codes("A"), 1, nullptr, top, 2, -1, -1);
          }) == "bad_alloc");
}

TEST_CASE("checkpointed engines report the full matrix's alignment, score and ranges") {
    // A fixed seed makes every trial reproducible.
    std::mt19937 rng(7);
    struct Gaps {
        int open, extend;
    };
    // Open and extend penalties come in both orders, equal, and each with a positive value, so the
    // engines must agree even when a gap scores upward.
    const Gaps gaps[] = {{-3, -1}, {-1, -3}, {-2, 1}, {1, -2}, {-1, -1}};
    for (int trial = 0; trial < 120; ++trial) {
        // Two to four letters; fewer letters give more ties between equal-scoring paths, and the
        // checkpointed traceback must break each tie as the full matrix does.
        const int alphabet = 2 + trial % 3;
        const auto sequence = [&](std::size_t length) {
            std::string s(length, 'A');
            for (char &c : s)
                c = static_cast<char>('A' + rng() % alphabet);
            return s;
        };
        // Lengths across one, two and several stored rows of 128, 65 and 16.
        const std::size_t m = rng() % 420, n = trial % 7 == 0 ? 4100 : rng() % 1100;
        const std::string q = sequence(m), t = sequence(n);
        const Gaps g = gaps[trial % 5];
        // Match 1 to 3 and mismatch −1 or −2 vary with the trial, so the score scale differs
        // between neighbouring trials.
        const std::int32_t match = 1 + trial % 3, mismatch = -1 - trial % 2;
        const CigarResult local = sw_affine_checkpointed_cigar<std::int32_t>(
            codes(q), m, codes(t), n, match, mismatch, g.open, g.extend);
        const CigarResult global = nw_affine_checkpointed_cigar<std::int32_t>(
            codes(q), m, codes(t), n, match, mismatch, g.open, g.extend);
        // The full-matrix engines are the reference, and both the local and the global result must
        // match them in every field.
        CHECK(same(local, sw_affine_full_cigar<std::int32_t>(codes(q), m, codes(t), n, match,
                                                             mismatch, g.open, g.extend)));
        CHECK(same(global, nw_affine_full_cigar<std::int32_t>(codes(q), m, codes(t), n, match,
                                                              mismatch, g.open, g.extend)));
    }
}

TEST_CASE("linear-memory local CIGAR: end cell, shortest start, rectangle") {
    const std::string q = "ACGT", t = "TTACGTTT";
    // Match 2, mismatch −1, gap −1: the four matches of ACGT against target positions 2 to 5 score
    // 4 × 2 = 8.
    const BestCell<std::int8_t> best =
        sw_linear_best_cell<std::int8_t>(codes(q), 4, codes(t), 8, 2, -1, -1);
    // Ends are exclusive: query end 4 and target end 6 lie just past the last matched pair, at
    // target index 5.
    CHECK(best.score == 8 && best.query_end == 4 && best.target_end == 6);
    // Searching back from the best cell's ends 4 and 6 for a score of 8 finds a start four symbols
    // back in each, so the alignment covers query 0..4 and target 2..6.
    const LocalStart start = sw_linear_find_start<std::int8_t>(
        {codes(q), 0, 4, true}, {codes(t), 0, 6, true}, 8, 2, -1, -1);
    CHECK(start.found && start.query_length == 4 && start.target_length == 4);
    // No start within these ranges reaches a score of 9, so found is false.
    CHECK(!sw_linear_find_start<std::int8_t>({codes(q), 0, 4, true}, {codes(t), 0, 6, true}, 9, 2,
                                             -1, -1)
               .found);
    CHECK(sw_trade_cigar<std::int16_t>(codes(q), 4, codes(t), 8, 2, -1, -1) == "4=");
    // An empty query, and a pair sharing no symbol, leave no positive cell and so give an empty
    // CIGAR.
    CHECK(sw_trade_cigar<std::int16_t>(codes(q), 0, codes(t), 8, 2, -1, -1) == "");
    CHECK(sw_trade_cigar<std::int16_t>(codes("AC"), 2, codes("GT"), 2, 2, -1, -1) == "");
    // Equal highest cells: the first in row order ends the alignment.
    const BestCell<std::int8_t> first =
        sw_linear_best_cell<std::int8_t>(codes("AB"), 2, codes("BA"), 2, 2, -1, -1);
    CHECK(first.score == 2 && first.query_end == 1 && first.target_end == 2);
}
