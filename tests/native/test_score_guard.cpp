// Order of checks of the score entries on a processor the backend cannot run: the width, then
// the gap values, then the guard, then the encoding; top-k reads its targets first; the lists
// scored target by target guard each target; the linear-only prepare functions guard before
// their linear-gaps error; evaluation guards after the argument is taken. The path, CIGAR and
// preparer entries guard after their arguments too; the prepared CIGARs are never guarded.
#include <string>
#include <typeinfo>

#include <nanobind/nanobind.h>

#include "check.h"
#include "cpu/cpu_features.h"
#include "frame/backend.h"
#include "module/alignment_entries.h"
#include "module/prepared_score_entries.h"
#include "module/score_entries.h"
#include "raised.h"
#include "score/affine_score_engines.h"
#include "score/score_engines.h"
#include "traceback/traceback_engines.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

// Expected texts, compared whole against what `raised` returns: the Python exception type, a colon
// and a space, then the message.
const char *const avx2_guard = "RuntimeError: x86 AVX2 backend is not available on this machine";
const char *const avx10_guard =
    "RuntimeError: x86 AVX10.1 256-bit backend is not available on this machine";
// Raised when the targets argument cannot be read as a sequence; here it is provoked by passing
// the integer 5.
const char *const bad_targets = "TypeError: targets must be a sequence of target sequences";

using native_test::raised;

// The module of `id`, its guard passing or failing, restored on exit.
struct Active {
    // A default member initializer, so it runs before the constructor body replaces the backend;
    // the destructor hands back exactly what was active before.
    Backend saved = active_backend();
    // `available` is the flag the guard reads: true lets entries run, false makes every guarded
    // entry raise the guard text.
    Active(BackendId id, bool available) {
        Backend b{id, available};
        // Any id other than Avx2 gets the AVX10.1 256-bit engine tables.
        b.score = id == BackendId::Avx2 ? &avx2_score_engines() : &avx10_256_score_engines();
        b.affine_score = id == BackendId::Avx2 ? &avx2_affine_score_engines()
                                               : &avx10_256_affine_score_engines();
        // Only the AVX2 module gets traceback engines; the AVX10 module has none.
        b.traceback = id == BackendId::Avx2 ? &avx2_traceback_engines() : nullptr;
        // The list checks below key on this flag: with batch states the lists guard once before
        // the batch, without them they guard target by target.
        b.has.batch_states = id == BackendId::Avx2;
        set_active_backend(b);
    }
    // Restoring on scope exit lets a lambda build objects with the guard passing and return them
    // before the guard is switched off.
    ~Active() { set_active_backend(saved); }
};

// Each case skips a backend this CPU cannot run, since its objects must first be built with the
// real engines.
bool runs(BackendId id) { return backend_supported(id, cpu_features(), true); }

// The entries by their Python names.
constexpr AlignmentKind local = AlignmentKind::Local, global = AlignmentKind::Global;
// The second template argument `true` selects the Farrar forms; the names copy the Python entry
// names so the checks read like Python calls.
constexpr auto smith_waterman_score = &alignment_score<local>;
constexpr auto needleman_wunsch_score = &alignment_score<global>;
constexpr auto smith_waterman_farrar_score = &alignment_score<local, true>;
constexpr auto smith_waterman_scores = &alignment_scores<local>;
constexpr auto needleman_wunsch_scores = &alignment_scores<global>;
constexpr auto smith_waterman_farrar_scores = &alignment_scores<local, true>;
constexpr auto smith_waterman_path = &alignment_path<local>;
constexpr auto needleman_wunsch_path_info = &alignment_path_info<global>;
constexpr auto smith_waterman_cigar = &alignment_cigar<local>;
constexpr auto needleman_wunsch_cigar_digest = &alignment_cigar_digest<global>;
constexpr auto prepare_smith_waterman_affine_cigar = &prepare_affine_cigar<local>;
constexpr auto prepare_needleman_wunsch_affine_cigar = &prepare_affine_cigar<global>;

} // namespace

TEST_CASE("score entries: width, gap values, guard, then encoding") {
    // A bytes query against a str target would fail once the pair is encoded, so each check shows
    // by its text whether the cast, the guard or the encoder acted first.
    const nb::object q = nb::bytes("a", 1), s = nb::str("a"), none = nb::none();
    const nb::object bad = nb::float_(1.5), one = nb::int_(1), minus = nb::int_(-3);
    const nb::object not_iterable = nb::int_(5);
    nb::list ts;
    ts.append(q);
    const nb::list empty;
    for (BackendId id : {BackendId::Avx2, BackendId::Avx10_256}) {
        // Matches the `has.batch_states` flag that `Active` sets.
        const bool batches = id == BackendId::Avx2;
        const std::string guard = id == BackendId::Avx2 ? avx2_guard : avx10_guard;
        if (!runs(id))
            continue;
        // Evaluation guards too; objects made while the backend is available.
        PreparedScore single = [&] {
            const Active on(id, true);
            return prepare_smith_waterman_farrar_score(q, q, 2, -1, -1, none, none, none);
        }();
        // From here to the end of the loop body every guarded entry must fail.
        const Active off(id, false);
        // A float in the last argument fails its cast before the guard, so the width is read
        // first.
        CHECK(raised([&] { smith_waterman_score(q, s, 2, -1, -1, none, none, bad); }) ==
              "std::bad_cast");
        // A float in the sixth argument also fails as a cast, so the gap values precede the guard.
        CHECK(raised([&] { smith_waterman_score(q, s, 2, -1, -1, bad, none, none); }) ==
              "std::bad_cast");
        // With a valid integer there the call reaches the guard, not the bytes-against-str
        // encoder.
        CHECK(raised([&] { smith_waterman_score(q, s, 2, -1, -1, none, none, one); }) == guard);
        CHECK(raised([&] { needleman_wunsch_score(q, s, 2, -1, -1, minus, none, none); }) == guard);
        CHECK(raised([&] { smith_waterman_farrar_score(q, s, 2, -1, 1, none, none, none); }) ==
              guard);
        // Lists: one guard before the batch, or one per target.
        CHECK(raised([&] { smith_waterman_scores(q, not_iterable, 2, -1, -1, none, none, bad); }) ==
              "std::bad_cast");
        // With batch states the one guard fires before the targets are read; otherwise the targets
        // are read first and fail, because the guard is per target.
        CHECK(raised([&] {
                  smith_waterman_scores(q, not_iterable, 2, -1, -1, none, none, none);
              }) == (batches ? guard : std::string(bad_targets)));
        // With a positive fifth argument the targets are read before any guard on both backends.
        CHECK(raised([&] {
                  needleman_wunsch_scores(q, not_iterable, 2, -1, 1, none, none, none);
              }) == bad_targets);
        // An empty list checked target by target has nothing to guard: no exception, which
        // `raised` reports as an empty string.
        CHECK(raised([&] { smith_waterman_scores(q, empty, 2, -1, 1, none, none, none); }) == "");
        CHECK(raised([&] { smith_waterman_farrar_scores(q, empty, 2, -1, 1, none, none, none); }) ==
              "");
        // One target is enough to reach the per-target guard.
        CHECK(raised([&] { smith_waterman_farrar_scores(q, ts, 2, -1, 1, none, none, none); }) ==
              guard);
        // The same empty list through the batch route: guarded on AVX2, untouched otherwise.
        CHECK(raised([&] {
                  smith_waterman_farrar_scores(q, empty, 2, -1, -1, none, none, none);
              }) == (batches ? guard : std::string()));
        // Top-k reads its targets before the width.
        CHECK(raised([&] {
                  // Top-k reads its targets before its width: the bad width is never reached here.
                  smith_waterman_top_k(q, not_iterable, 5, 2, -1, -1, none, none, bad);
              }) == bad_targets);
        // Once the targets are readable, the bad width fails as a cast.
        CHECK(raised([&] { smith_waterman_top_k(q, ts, 5, 2, -1, -1, none, none, bad); }) ==
              "std::bad_cast");
        CHECK(raised([&] { smith_waterman_top_k(q, ts, 5, 2, -1, 1, none, none, none); }) == guard);
        // The guard before the linear-gaps error, the gap values before the guard.
        CHECK(raised([&] {
                  // Gap values that the linear-only preparer would reject still meet the guard
                  // first.
                  prepare_smith_waterman_farrar_score(q, q, 2, -1, -1, minus, none, none);
              }) == guard);
        CHECK(raised([&] {
                  // A float gap value fails as a cast before the guard.
                  prepare_smith_waterman_farrar_score(q, q, 2, -1, -1, minus, bad, none);
              }) == "std::bad_cast");
        // The batch preparer guards before reading its non-iterable targets.
        CHECK(raised([&] { prepare_score_batch(q, not_iterable, 2, -1, -1, minus, one, none); }) ==
              guard);
        // Built earlier with the guard passing; evaluating it now raises the guard.
        CHECK(raised([&] { smith_waterman_farrar_score_prepared(single); }) == guard);
    }
}

TEST_CASE("prepared batches: evaluation guards first") {
    const nb::object q = nb::bytes("a", 1), none = nb::none();
    nb::list ts;
    ts.append(q);
    // The case needs AVX2, the only module here with batch states.
    if (!runs(BackendId::Avx2))
        return;
    PreparedScoreBatch batch = [&] {
        const Active on(BackendId::Avx2, true);
        // Created while the guard passes and returned out of the `on` scope.
        return prepare_score_batch(q, ts, 2, -1, -1, none, none, none);
    }();
    const Active off(BackendId::Avx2, false);
    // Both evaluation directions of the same prepared batch are guarded.
    CHECK(raised([&] { smith_waterman_scores_prepared(batch); }) == avx2_guard);
    CHECK(raised([&] { needleman_wunsch_scores_prepared(batch); }) == avx2_guard);
}

TEST_CASE("path, CIGAR and preparer entries: arguments, then the guard, then the encoding") {
    // ACGT against AGT, bytes against str, so any call that reaches encoding fails there.
    const nb::object q = nb::bytes("ACGT", 4), s = nb::str("AGT"), none = nb::none();
    const nb::object bad = nb::float_(1.5), minus = nb::int_(-3), one = nb::int_(1);
    for (BackendId id : {BackendId::Avx2, BackendId::Avx10_256}) {
        const std::string guard = id == BackendId::Avx2 ? avx2_guard : avx10_guard;
        if (!runs(id))
            continue;
        profile_traceback::PreparedAffineCigar prepared = [&] {
            const Active on(id, true);
            // Prepared against itself while the guard passes.
            return prepare_smith_waterman_affine_cigar(q, q, 2, -1, -1, minus, one, none);
        }();
        const Active off(id, false);
        // bytes against str would fail in the encoder: the guard comes first.
        CHECK(raised([&] { smith_waterman_path(q, s, 2, -1, -1, none, none, bad); }) ==
              "std::bad_cast");
        // A gap value -3 is accepted and the call stops at the guard, not in the encoder.
        CHECK(raised([&] { smith_waterman_path(q, s, 2, -1, -1, minus, none, none); }) == guard);
        CHECK(raised([&] { needleman_wunsch_path_info(q, s, 2, -1, -1, minus, one, none); }) ==
              guard);
        CHECK(raised([&] { smith_waterman_cigar(q, s, 2, -1, -1, none, none, none); }) == guard);
        CHECK(raised([&] { needleman_wunsch_cigar_digest(q, s, 2, -1, 1, none, none, none); }) ==
              guard);
        // The float seventh argument fails as a cast before the guard.
        CHECK(raised([&] {
                  prepare_needleman_wunsch_affine_cigar(q, s, 2, -1, -1, minus, bad, none);
              }) == "std::bad_cast");
        CHECK(raised([&] {
                  prepare_needleman_wunsch_affine_cigar(q, s, 2, -1, -1, minus, none, none);
              }) == guard);
        // Prepared CIGARs are not guarded: ACGT against itself evaluates with the guard off,
        // giving four matches.
        CHECK(profile_traceback::sw_affine_cigar_prepared(prepared) == "4=");
    }
}
