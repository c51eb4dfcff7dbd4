// The affine score routes and prepared affine objects on both vector instruction sets: the
// scalar and striped local kernels, the global kernels, the batch routes, the width errors, the
// order of checks of the prepare and evaluate entries, and copies and moves of prepared objects.
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>

#include <nanobind/nanobind.h>

#include "check.h"
#include "cpu/cpu_features.h"
#include "frame/backend.h"
#include "module/prepared_affine_score.h"
#include "module/score_routes.h"
#include "python_eval.h"
#include "score/affine_scalar_score.h"
#include "score/affine_score_engines.h"

namespace nb = nanobind;
using namespace tarnwick;
using native_test::eval;

namespace {

// Maps a Python error to "Type: text" and the native cast failure to "std::bad_cast"; any other
// exception propagates.
template <class F> std::string raised(F &&f) {
    try {
        f();
    } catch (nb::python_error &e) {
        const char *type = ((PyTypeObject *)e.type().ptr())->tp_name;
        return std::string(type) + ": " + nb::str(e.value()).c_str();
    } catch (const std::bad_cast &) {
        return "std::bad_cast";
    }
    return "";
}

// A module of one backend, as its entry point sets it up; the previous one is restored.
struct ActiveBackend {
    // This member is initialized before the constructor body replaces the backend, so the previous
    // backend is captured first and the destructor puts it back.
    Backend saved = active_backend();
    ActiveBackend(BackendId id, const AffineScoreEngines *engines, bool available = true) {
        // Only the affine score table is set; the test routes read no other engine tables.
        Backend b{id, available, nullptr};
        b.affine_score = engines;
        set_active_backend(b);
    }
    ~ActiveBackend() { set_active_backend(saved); }
};

// Uses `strlen`, so the helper cannot build bytes containing a NUL.
nb::object bytes(const char *s) { return nb::bytes(s, std::strlen(s)); }

// The prepared entries by their Python names.
constexpr AlignmentKind local = AlignmentKind::Local, global = AlignmentKind::Global;
constexpr auto prepare_smith_waterman_affine_score = &prepare_affine_score<local>;
constexpr auto prepare_needleman_wunsch_affine_score = &prepare_affine_score<global>;
constexpr auto smith_waterman_affine_score_prepared = &affine_score_prepared<local>;
constexpr auto needleman_wunsch_affine_score_prepared = &affine_score_prepared<global>;
constexpr auto prepare_needleman_wunsch_affine_scores = &prepare_affine_scores<global>;
constexpr auto needleman_wunsch_affine_scores_prepared = &affine_scores_prepared<global>;

// The braced values are match, mismatch, gap open, gap extend and width. Width 0 is accepted by
// the routes, and 7 is rejected below.
std::int64_t sw(const char *q, const char *t, std::int64_t o, std::int64_t x,
                std::int64_t match = 2, std::int64_t mismatch = -1) {
    return smith_waterman_affine_score(bytes(q), bytes(t), {match, mismatch, o, x, 0});
}

void check_routes(BackendId id, const AffineScoreEngines &engines) {
    const ActiveBackend active(id, &engines);
    // Known answers; the local route takes the scalar kernel for a positive gap value.
    CHECK(sw("AC", "AC", -20, -10) == 4);
    CHECK(sw("A", "BBBB", -1, -2, 3, 1) == 1);
    CHECK(sw("A", "BB", -1, 2, 1, -1) == 1);
    CHECK(smith_waterman_affine_farrar_score(bytes("A"), bytes("BB"), {1, -1, -1, 2, 0}) == 2);
    CHECK(smith_waterman_affine_score_scalar(bytes("A"), bytes("BB"), {1, -1, -1, 2, 0}) == 1);
    CHECK(sw("A", "BBBB", -2, -1, 3, 1) == 1); // spare lanes never count
    // A gap of length L scores open + (L - 1) * extend: three symbols give -5 + 2 * (-2) = -9, and
    // two give -7.
    CHECK(needleman_wunsch_affine_score(bytes(""), bytes("ABC"), {2, -1, -5, -2, 0}) == -9);
    CHECK(needleman_wunsch_affine_score(bytes("AB"), bytes(""), {2, -1, -5, -2, 0}) == -7);
    CHECK(needleman_wunsch_affine_score(bytes(""), bytes(""), {2, -1, -5, -2, 0}) == 0);
    CHECK(needleman_wunsch_affine_score(bytes("ACGT"), bytes("AGT"), {2, -1, -3, -1, 0}) == 3);
    // Gotoh reopening: a long gap scores as repeated openings when that is better.
    CHECK(needleman_wunsch_affine_score(bytes("AAAA"), bytes("A"), {2, -1, -1, -3, 0}) == -1);
    // A positive open makes four single-symbol gaps worth 4 * 2 = 8, more than any pairing of the
    // two symbols.
    CHECK(needleman_wunsch_affine_score(bytes("AC"), bytes("CA"), {1, -1, 2, -1, 0}) == 8);
    // A positive extension rewards long gaps. For example, one deletion of all eight query symbols
    // scores -2 + 7 * 1 = 5.
    CHECK(needleman_wunsch_affine_score(bytes("ACGTACGT"), bytes("TTT"), {1, -2, -2, 1, 0}) == 5);
    // A one-shot iterable is read once per route.
    CHECK(smith_waterman_affine_score(eval("iter(b'AC')"), eval("(c for c in b'AC')"),
                                      {2, -1, -5, -1, 0}) == 4);
    CHECK(needleman_wunsch_affine_score(eval("iter('ACGT')"), eval("iter('AGT')"),
                                        {2, -1, -3, -1, 0}) == 3);
    // Encoder errors pass through unchanged.
    CHECK(raised([] { sw("AC", "AC", -5, -1); }) == "");
    CHECK(raised([] {
              smith_waterman_affine_farrar_score(bytes("A"), eval("'A'"), {2, -1, -5, -1, 0});
          }) == "TypeError: bytes and str inputs cannot be aligned directly against each other");
    CHECK(raised([] {
              needleman_wunsch_affine_score(eval("'\\u0101'"), eval("'\\u0101'"),
                                            {2, -1, -5, -1, 7});
          }) == "ValueError: width must be None, 0, 8, 16, 32, or 64");

    // The batch routes exist only where the engine table provides them; the other branch checks
    // the error raised without them.
    if (engines.sw_affine_farrar_batch) {
        const nb::object targets = eval("(t for t in [b'ACGT', b'', b'TTTT', b'AGT'])");
        const auto local =
            smith_waterman_affine_scores_batch(bytes("ACGT"), targets, {2, -1, -3, -1, 0});
        // Local scores never drop below 0, so the empty target gives 0. "TTTT" reaches only a
        // single T match, worth 2.
        CHECK((local == std::vector<std::int64_t>{8, 0, 2, 4}));
        const auto global = needleman_wunsch_affine_scores_batch(
            bytes("ACGT"), eval("[b'ACGT', b'', b'AGT']"), {2, -1, -3, -1, 0});
        // The empty target costs a gap of four: -3 + 3 * (-1) = -6.
        CHECK((global == std::vector<std::int64_t>{8, -6, 3}));
        CHECK(
            smith_waterman_affine_scores_batch(bytes("A"), eval("[]"), {2, -1, -3, -1, 0}).empty());
        CHECK(raised([] {
                  smith_waterman_affine_scores_batch(bytes("A"), eval("5"), {2, -1, -3, -1, 0});
              }) == "TypeError: targets must be a sequence of target sequences");
    } else {
        CHECK(raised([] {
                  smith_waterman_affine_scores_batch(bytes("A"), eval("[]"), {2, -1, -3, -1, 0});
              }) == "RuntimeError: this backend has no batch affine score engines");
    }
}

void check_prepared(BackendId id, const AffineScoreEngines &engines) {
    const ActiveBackend active(id, &engines);
    const nb::object none = nb::none();
    PreparedAffineScore local = prepare_smith_waterman_affine_score(
        bytes("ACGTACGT"), bytes("ACGAACGT"), 2, -1, -1, nb::int_(-5), nb::int_(-1), none);
    PreparedAffineScore global = prepare_needleman_wunsch_affine_score(
        bytes("ACGT"), bytes("AGT"), 2, -1, -1, nb::int_(-3), nb::int_(-1), none);
    // Seven matches and one mismatch: 7 * 2 - 1 = 13.
    CHECK(smith_waterman_affine_score_prepared(local) == 13);
    CHECK(needleman_wunsch_affine_score_prepared(global) == 3);
    // Either kind evaluates as either: the global border column is computed when absent.
    CHECK(needleman_wunsch_affine_score_prepared(local) == 13);
    // Evaluated locally, "ACGT" against "AGT" keeps only the "GT" match, worth 2 * 2 = 4.
    CHECK(smith_waterman_affine_score_prepared(global) == 4);
    // A copy is independent; a moved-from object holds nothing and reads as valueless.
    PreparedAffineScore copy = global;
    // Distinct state pointers show that the copy owns its own state rather than sharing it.
    CHECK(copy.state.get() != global.state.get());
    PreparedAffineScore moved = std::move(global);
    CHECK(!global.state && needleman_wunsch_affine_score_prepared(moved) == 3);
    CHECK(needleman_wunsch_affine_score_prepared(copy) == 3);
    // The moved-from object's state is empty, and evaluating it surfaces the variant error as a
    // `RuntimeError`.
    CHECK(raised([&] { needleman_wunsch_affine_score_prepared(global); }) ==
          "RuntimeError: std::visit: variant is valueless");

    // Order of checks: width, then the gap values, then the guard, then the encoding.
    CHECK(raised([&] {
              // A non-integer width fails to convert even though the gap value is also invalid, so
              // width is checked first.
              prepare_smith_waterman_affine_score(bytes("A"), nb::int_(5), 2, -1, -1, eval("1.5"),
                                                  none, eval("1.5"));
          }) == "std::bad_cast");
    CHECK(raised([&] {
              prepare_smith_waterman_affine_score(bytes("A"), nb::int_(5), 2, -1, -1, eval("1.5"),
                                                  none, none);
          }) == "std::bad_cast");
    // With every number valid, the integer target fails at encoding with a `TypeError`.
    CHECK(raised([&] {
              prepare_needleman_wunsch_affine_score(bytes("A"), nb::int_(5), 2, -1, -1, none, none,
                                                    none);
          }).rfind("TypeError: target must be", 0) == 0);
}

void check_guard(BackendId id, const AffineScoreEngines &engines, const char *text) {
    // The engines stay set but the backend is marked unavailable, so each entry must reach the
    // guard and raise it.
    const ActiveBackend unavailable(id, &engines, false);
    const nb::object none = nb::none();
    const std::string guard = std::string("RuntimeError: ") + text;
    // The guard comes after argument conversion and before any encoding.
    CHECK(raised([&] {
              prepare_smith_waterman_affine_score(bytes("A"), nb::int_(5), 2, -1, -1, none, none,
                                                  none);
          }) == guard);
    // A bad width still gives the cast failure, so argument conversion runs before the guard.
    CHECK(raised([&] {
              prepare_needleman_wunsch_affine_score(bytes("A"), nb::int_(5), 2, -1, -1, none, none,
                                                    nb::int_(-8));
          }) == "std::bad_cast");
    // A default-constructed object holds no state, yet the guard is raised before that emptiness
    // is noticed.
    PreparedAffineScore empty;
    CHECK(raised([&] { smith_waterman_affine_score_prepared(empty); }) == guard);
    if (engines.make_prepared_affine_score_batch) {
        CHECK(raised([&] {
                  prepare_needleman_wunsch_affine_scores(bytes("A"), nb::int_(5), 2, -1, -1, none,
                                                         none, none);
              }) == guard);
        PreparedAffineScoreBatch batch;
        CHECK(raised([&] { needleman_wunsch_affine_scores_prepared(batch); }) == guard);
    }
}

} // namespace

// Calls the scalar kernel directly at each lane type. Its arguments are query, length, target,
// length, match, mismatch, open and extend.
TEST_CASE("affine scalar local kernel: border gaps score gap_open") {
    const std::uint8_t a[] = {'A'}, bb[] = {'B', 'B'}, aaa[] = {'A', 'A', 'A'};
    // A target length of 0 leaves nothing to align, so the score is 0.
    CHECK(sw_affine_scalar_score<std::int8_t>(a, 1, a, 0, 2, -1, -5, -1) == 0);
    CHECK(sw_affine_scalar_score<std::int8_t>(a, 1, bb, 1, 2, -1, 1, 1) == 1);
    // A border gap over both target symbols scores open + extend = 1 + 3 = 4.
    CHECK(sw_affine_scalar_score<std::int16_t>(a, 1, bb, 2, 2, -1, 1, 3) == 4);
    // Two separate one-symbol gaps around the match score 1 + 2 + 1 = 4, which beats a single gap
    // of two, worth 2 + (1 - 1) = 2.
    CHECK(sw_affine_scalar_score<std::int32_t>(aaa, 3, a, 1, 2, -1, 1, -1) == 4);
    CHECK(sw_affine_scalar_score<std::int64_t>(a, 1, bb, 1, 1, -1, -2, 1) == 0);
    const std::uint8_t q[] = "ABCDEFGH", t[] = "ABCDXEFGH";
    // Eight matches make 16, and the inserted X opens one gap of -3, giving 13.
    CHECK(sw_affine_scalar_score<std::int8_t>(q, 8, t, 9, 2, -1, -3, 1) == 13);
}

// The route and prepared checks run only on processors with the instruction set. The guard checks
// run on any processor, since each call they make raises before encoding.
TEST_CASE("affine score routes and prepared affine objects per instruction set") {
    const CpuFeatures &f = cpu_features();
    if (f.avx2) {
        check_routes(BackendId::Avx2, avx2_affine_score_engines());
        check_prepared(BackendId::Avx2, avx2_affine_score_engines());
    }
    if (f.avx2 && has_avx512_bw_vl(f)) {
        check_routes(BackendId::Avx10_256, avx10_256_affine_score_engines());
        check_prepared(BackendId::Avx10_256, avx10_256_affine_score_engines());
    }
    check_guard(BackendId::Avx2, avx2_affine_score_engines(),
                "x86 AVX2 backend is not available on this machine");
    check_guard(BackendId::Avx10_256, avx10_256_affine_score_engines(),
                "x86 AVX10.1 256-bit backend is not available on this machine");
}
