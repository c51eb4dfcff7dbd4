// Internals of the alignment paths: run lists and CIGAR text, checked matrix sizes, the
// prepared affine CIGAR record and the reference handling of AlignmentResult.
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <nanobind/nanobind.h>

#include "check.h"
#include "cigar/prepared_affine_cigar.h"
#include "frame/alignment_result.h"
#include "frame/edit_ops.h"
#include "python_eval.h"
#include "traceback/affine_cigar.h"
#include "traceback/affine_path.h"
#include "traceback/affine_score.h"
#include "traceback/linear_traceback.h"
#include "traceback/traceback_engines.h"

namespace nb = nanobind;
using namespace tarnwick;
using native_test::failure_of;

namespace {

FarrarPair pair_of(const std::string &query, const std::string &target, std::uint8_t width) {
    FarrarPair pair;
    pair.width = width;
    pair.query_channels.assign(query.begin(), query.end());
    pair.target_channels.assign(target.begin(), target.end());
    return pair;
}

} // namespace

TEST_CASE("run lists and CIGAR text") {
    OpRuns runs = make_op_runs();
    CHECK(runs.capacity() == 64 && op_runs_to_cigar(runs).empty());
    for (const char op : {'D', 'D', 'X', '='})
        push_op_run(runs, op);
    CHECK(op_runs_to_cigar(runs) == "1=1X2D");
    CHECK(operations_to_cigar("==X=IID") == "2=1X1=2I1D");
    CHECK(operations_to_cigar(std::string(10, 'I')) == "10I" && operations_to_cigar("").empty());
    const ExpandedCigar e = expand_cigar("3=1X2I");
    CHECK(e.operations == "===XII" && e.matches == 3 && e.mismatches == 1 && e.insertions == 2 &&
          e.deletions == 0 && e.aligned_length == 6);
    CHECK(expand_cigar("X2=").operations == "==" && expand_cigar("2=5").operations == "==");
    CHECK(expand_cigar("12D").deletions == 12);
}

TEST_CASE("empty-side paths") {
    const AlignmentPath global = empty_side_alignment_path(0, 3, -5, -1, false);
    CHECK(global.score == -7 && global.operations == "III" && global.cigar == "3I" &&
          global.target_end == 3 && global.insertions == 3);
    const AlignmentPath local = empty_side_alignment_path(2, 0, -1, -1, true);
    CHECK(local.score == 0 && local.operations.empty() && local.query_end == 0);
    CHECK(empty_side_alignment_path(0, 0, -3, -1, false).score == 0);
}

TEST_CASE("matrix sizes are checked before anything is allocated") {
    constexpr std::uint64_t huge = std::uint64_t(1) << 32;
    // (m + 1)(n + 1) overflows: refused before the engine reads a symbol of its null inputs.
    CHECK(failure_of([] {
              direction_matrix_cells(std::numeric_limits<std::uint64_t>::max(), 0);
          }) == "bad_alloc");
    CHECK(failure_of([&] {
              sw_linear_traceback_path<std::int8_t>(nullptr, huge, nullptr, huge, 2, -1, -1);
          }) == "bad_alloc");
    CHECK(failure_of([&] {
              nw_affine_path_full<std::int16_t>(nullptr, huge, nullptr, huge, 2, -1, -3, -1);
          }) == "bad_alloc");
    CHECK(failure_of([&] {
              sw_affine_full_cigar<std::int32_t>(nullptr, huge, nullptr, huge, 2, -1, -3, -1);
          }) == "bad_alloc");
    // A representable size whose rows exceed the vector limit keeps the container's error.
    const std::uint64_t long_row = std::uint64_t(1) << 61;
    CHECK(failure_of([&] {
              nw_affine_path_full<std::int64_t>(nullptr, 0, nullptr, long_row, 2, -1, -3, -1);
          }) == "length_error: cannot create std::vector larger than max_size()");
    // A matrix that cannot be allocated: 2^41 cells behind rows of two cells. The sanitizers'
    // allocators report such a request instead of failing it, so only plain builds ask.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    CHECK(failure_of([] {
              std::vector<std::uint8_t> query(std::size_t(1) << 20, 'A');
              nw_linear_traceback_path<std::int32_t>(query.data(), std::uint64_t(1) << 40,
                                                     query.data(), 1, 2, -1, -1);
          }) == "bad_alloc");
#endif
}

TEST_CASE("vector engines: checked buffer sizes and the walks of their records") {
    CHECK(failure_of([] { checked_buffer_size(std::uint64_t(1) << 32, std::uint64_t(1) << 32); }) ==
          "bad_alloc");
    CHECK(checked_buffer_size(3, 5) == 15);
    // Query "ABC", target "AB", two segments of four lanes: the bits of query position p at
    // target position j are bit p / 2 of word j * 2 + p % 2.
    const std::uint8_t query[] = {'A', 'B', 'C'}, target[] = {'A', 'B'};
    std::uint64_t keep[4] = {1, 0, 0, 0}, gap[4] = {0, 0, 0, 0};
    keep[1 * 2 + 1] = 1; // query 1 at target 1: diagonal, then query 0 at target 0
    ScoredCigar out;
    walk_trace_masks(query, target, keep, gap, 2, 4, 4, 2, 2, out);
    CHECK(out.cigar == "2=" && out.query_start == 0 && out.target_start == 0 && out.score == 4 &&
          out.query_end == 2 && out.target_end == 2);
    // Kept and gap: 'I'; then query 1 against target 0, a mismatch at the border.
    gap[1 * 2 + 1] = 1;
    keep[1] = 1;
    walk_trace_masks(query, target, keep, gap, 2, 4, 1, 2, 2, out);
    CHECK(out.cigar == "1X1I" && out.query_start == 1 && out.target_start == 0);
    // A position whose lane lies past the lane count ends the walk at once.
    walk_trace_masks(query, target, keep, gap, 1, 2, 1, 3, 1, out);
    CHECK(out.cigar.empty() && out.query_start == 3 && out.target_start == 1);
    // Striped bytes: one segment of two lanes, global walk of query "AB" against target "A".
    // Column 1: position 0 diagonal, position 1 vertical gap; column 0 is never read.
    const std::uint8_t directions[] = {0, 0, 1, 2};
    AlignmentPath path;
    walk_striped_directions(query, 2, target, 1, directions, 1, 2, 1, false, 1, 2, path);
    CHECK(path.operations == "=D" && path.cigar == "1=1D" && path.query_start == 0 &&
          path.deletions == 1 && path.aligned_length == 2);
}

TEST_CASE("banded attempts: thresholds and refusals") {
    const std::string a33(33, 'A'), a32(32, 'A');
    const auto q = reinterpret_cast<const std::uint8_t *>(a33.data());
    CHECK(sw_affine_banded_cigar<std::int16_t>(q, 33, q, 33, 2, -1, -3, -1, 66).has_value());
    const auto p = reinterpret_cast<const std::uint8_t *>(a32.data());
    CHECK(!sw_affine_banded_cigar<std::int16_t>(p, 32, p, 32, 2, -1, -3, -1, 64).has_value());
    // A known score of 0 or less is the empty result at once; one above the optimum fails.
    CHECK(sw_affine_banded_cigar<std::int16_t>(p, 32, p, 32, 2, -1, -3, -1, 0)->cigar.empty());
    CHECK(!sw_affine_banded_cigar<std::int16_t>(q, 33, q, 33, 2, -1, -3, -1, 67).has_value());
    const std::string a40(40, 'A');
    const auto f = reinterpret_cast<const std::uint8_t *>(a40.data());
    CHECK(nw_affine_banded_cigar<std::int16_t>(f, 40, f, 40, 2, -1, -3, -1, 80)->cigar == "40=");
    CHECK(!nw_affine_banded_cigar<std::int16_t>(f, 40, f, 40, 2, -1, -3, -1, 79).has_value());
    const CigarResult full = nw_affine_cigar<std::int16_t>(f, 40, f, 40, 2, -1, -3, -1, 79);
    CHECK(full.cigar == "40=" && full.score == 80);
}

TEST_CASE("two-row global affine score") {
    const auto s = [](const char *q, const char *t) {
        return nw_affine_row_score<std::int16_t>(reinterpret_cast<const std::uint8_t *>(q),
                                                 std::char_traits<char>::length(q),
                                                 reinterpret_cast<const std::uint8_t *>(t),
                                                 std::char_traits<char>::length(t), 2, -1, -3, -1);
    };
    CHECK(s("", "") == 0 && s("", "ACGTA") == -7 && s("ACG", "") == -5);
    CHECK(s("ACGT", "AGT") == 3 && s("AAAA", "AA") == 0);
}

TEST_CASE("prepared affine CIGAR: copies, moves and the kind it was prepared for") {
    using profile_traceback::AlignmentKind;
    using profile_traceback::PreparedAffineCigar;
    PreparedAffineCigar global{
        pair_of("ACGT", "TTTTTTACGT", 8), 2, -1, -3, -1, std::nullopt, AlignmentKind::Global};
    const FarrarPair &p = global.pair;
    global.score = nw_affine_row_score<std::int8_t>(p.query_channels.data(), 4,
                                                    p.target_channels.data(), 10, 2, -1, -3, -1);
    CHECK(*global.score == 0);
    // Evaluated locally, the global score (0 here, which as a known local score would give
    // the empty CIGAR) is no known score: the local engine finds its own.
    CHECK(profile_traceback::sw_affine_cigar_prepared(global) == "4=");
    CHECK(profile_traceback::nw_affine_cigar_prepared(global) == "6I4=");
    PreparedAffineCigar copy(global);
    CHECK(copy.pair.query_channels == global.pair.query_channels &&
          copy.pair.query_channels.data() != global.pair.query_channels.data());
    PreparedAffineCigar moved(std::move(copy));
    CHECK(copy.pair.query_channels.empty() && copy.pair.target_channels.empty() &&
          copy.pair.query_channels.capacity() == 0 && copy.pair.width == 8 && copy.score);
    CHECK(profile_traceback::nw_affine_cigar_prepared(moved) == "6I4=");
    PreparedAffineCigar local{
        pair_of("ACGT", "TTTTTTACGT", 8), 2, -1, -3, -1, 8, AlignmentKind::Local};
    CHECK(profile_traceback::sw_affine_cigar_prepared(local) == "4=");
    local.pair.width = 7;
    CHECK(failure_of([&] {
              try {
                  profile_traceback::sw_affine_cigar_prepared(local);
              } catch (nb::python_error &e) {
                  CHECK(std::string(nb::str(e.value()).c_str()) ==
                        "unsupported profile traceback width");
              }
          }) == "");
}

TEST_CASE("AlignmentResult copies, moves and releases its two sides") {
    nb::object query = native_test::eval("object()");
    nb::object target = native_test::eval("object()");
    const Py_ssize_t before = Py_REFCNT(query.ptr());
    {
        AlignmentResult result;
        result.aligned_query = query;
        result.aligned_target = target;
        CHECK(Py_REFCNT(query.ptr()) == before + 1);
        AlignmentResult copy(result);
        CHECK(Py_REFCNT(query.ptr()) == before + 2);
        AlignmentResult moved(std::move(copy));
        CHECK(Py_REFCNT(query.ptr()) == before + 2 && !copy.aligned_query.is_valid());
    }
    CHECK(Py_REFCNT(query.ptr()) == before);
}
