// Order of checks of the many-target entries on a processor the backend cannot run: the array
// forms raise the guard before reading their targets, the top-k forms read their targets first,
// and extract guards only the scorers that have vector kernels.
#include <string>
#include <typeinfo>

#include <nanobind/nanobind.h>

#include "check.h"
#include "frame/backend.h"
#include "many_target/extract.h"
#include "many_target/kernel_table.h"
#include "many_target/metric_drivers.h"
#include "raised.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

// These messages are matched in full against the text raised() returns. guard() and bad_targets()
// put the exception type name and a colon in front.
const char *const guard_text = "x86 AVX2 backend is not available on this machine";
const char *const targets_text = "targets must be a sequence of target sequences";

using native_test::raised;

std::string guard() { return std::string("RuntimeError: ") + guard_text; }
std::string bad_targets() { return std::string("TypeError: ") + targets_text; }

// An AVX2 module whose guard has found no AVX2, restored on exit.
struct UnavailableAvx2 {
    // saved is initialised before the constructor body runs, so it holds the backend that was
    // active before the replacement.
    Backend saved = active_backend();
    UnavailableAvx2() {
        // The replacement keeps the real AVX2 kernel table but sets the flag to false, the state
        // the guard rejects in these cases.
        set_active_backend(Backend{BackendId::Avx2, false, &avx2_many_target_kernels()});
    }
    // Restoring in the destructor hands the prior backend back to later cases when the scope ends.
    ~UnavailableAvx2() { set_active_backend(saved); }
};

} // namespace

TEST_CASE("many-target entries: array forms guard first, top-k forms read targets first") {
    const UnavailableAvx2 unavailable;
    // A one-byte query, an int that is not a sequence of targets, and a list holding one valid
    // target.
    const nb::object q = nb::bytes("a", 1);
    const nb::object not_iterable = nb::int_(5);
    nb::list ts;
    ts.append(q);

    // The array forms raise the guard even when the targets are not iterable, which shows the
    // guard runs before the targets are read.
    CHECK(raised([&] { levenshtein_scores(q, not_iterable, nb::none()); }) == guard());
    CHECK(raised([&] { levenshtein_normalized_scores(q, ts, nb::none()); }) == guard());
    CHECK(raised([&] { damerau_levenshtein_scores(q, not_iterable); }) == guard());
    CHECK(raised([&] { damerau_levenshtein_normalized_scores(q, ts); }) == guard());
    CHECK(raised([&] { jaro_similarities(q, not_iterable); }) == guard());
    CHECK(raised([&] { jaro_winkler_similarities(q, not_iterable, 0.1, 0.7, 4); }) == guard());
    // The cutoff is converted before the guard runs.
    CHECK(raised([&] { levenshtein_scores(q, not_iterable, nb::float_(1.5)); }) == "std::bad_cast");

    // The top-k forms reject non-iterable targets with a TypeError instead, which shows they read
    // their targets first. With the valid list they reach the guard.
    CHECK(raised([&] { levenshtein_top_k(q, not_iterable, 5); }) == bad_targets());
    CHECK(raised([&] { levenshtein_normalized_top_k(q, not_iterable, 5); }) == bad_targets());
    CHECK(raised([&] { damerau_levenshtein_top_k(q, not_iterable, 5); }) == bad_targets());
    CHECK(raised([&] { damerau_levenshtein_normalized_top_k(q, not_iterable, 5); }) ==
          bad_targets());
    CHECK(raised([&] { jaro_top_k(q, not_iterable, 5); }) == bad_targets());
    CHECK(raised([&] { jaro_winkler_top_k(q, not_iterable, 5, 0.1, 0.7, 4); }) == bad_targets());
    CHECK(raised([&] { levenshtein_top_k(q, ts, 5); }) == guard());
    CHECK(raised([&] { jaro_winkler_top_k(q, ts, 5, 0.1, 0.7, 4); }) == guard());
}

TEST_CASE("extract: targets, then the id, then the guard of the vector scorers only") {
    const UnavailableAvx2 unavailable;
    const nb::object q = nb::bytes("a", 1);
    nb::list ts;
    ts.append(q);
    // Scorer ids 4, 5, 8, 9, 10 and 11 run despite the guard and return one result for the one
    // target. Ids 0 to 3, 6 and 7 hit the guard.
    for (int id : {4, 5, 8, 9, 10, 11}) {
        std::size_t size = 0;
        CHECK(raised([&] { size = nb::len(extract_by_scorer(q, ts, id, 5)); }) == "");
        CHECK(size == 1);
    }
    for (int id : {0, 1, 2, 3, 6, 7})
        CHECK(raised([&] { extract_by_scorer(q, ts, id, 5); }) == guard());
    // Ids outside 0 to 11 raise a ValueError. With bad targets and an unknown id, the TypeError
    // comes first, so targets are checked before the id.
    CHECK(raised([&] { extract_by_scorer(q, ts, 12, 5); }) == "ValueError: unknown Scorer value");
    CHECK(raised([&] { extract_by_scorer(q, ts, -1, 5); }) == "ValueError: unknown Scorer value");
    CHECK(raised([&] { extract_by_scorer(q, nb::int_(5), 12, 5); }) == bad_targets());
}

TEST_CASE("a module without kernels scores every target through the pair frame") {
    const Backend saved = active_backend();
    // A Swar backend with no kernel table. Distances come out per pair: abc/abd = 1 and abc/empty
    // = 3.
    set_active_backend(Backend{BackendId::Swar, true, nullptr});
    nb::list ts;
    ts.append(nb::bytes("abd", 3));
    ts.append(nb::bytes("", 0));
    const SequenceView view(ts);
    const nb::object q = nb::bytes("abc", 3);
    CHECK(compute_levenshtein_scores(q.ptr(), view, -1) == std::vector<std::int64_t>({1, 3}));
    CHECK(compute_damerau_levenshtein_scores(q.ptr(), view) == std::vector<std::int64_t>({1, 3}));
    // Without kernels, the byte Jaro path returns an empty vector, while jaro_similarity_scores
    // still yields one value per target.
    CHECK(jaro_similarities_bytes(q.ptr(), view).empty());
    CHECK(jaro_similarity_scores(q.ptr(), view).size() == 2);
    // Restored by hand so later cases see the backend that was active before.
    set_active_backend(saved);
}
