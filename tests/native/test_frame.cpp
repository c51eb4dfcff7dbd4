// Argument resolution and processor guard rules.
#include <string>
#include <typeinfo>

#include <nanobind/nanobind.h>

#include "check.h"
#include "frame/arguments.h"
#include "frame/backend.h"
#include "python_eval.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

using native_test::eval;

// Returns true only for std::bad_cast with no Python error pending, and false when f returns
// normally; any other exception propagates.
template <class F> bool throws_bad_cast(F &&f) {
    try {
        f();
    } catch (const std::bad_cast &) {
        return !PyErr_Occurred();
    }
    return false;
}

// Text of the RuntimeError raised by `f`, or "" when it raises nothing of that kind.
template <class F> std::string runtime_error_text(F &&f) {
    try {
        f();
    } catch (nb::python_error &e) {
        // Any other Python exception also gives "", so the result cannot tell it apart from no
        // exception at all.
        if (!e.matches(PyExc_RuntimeError))
            return "";
        return nb::str(e.value()).c_str();
    }
    return "";
}

} // namespace

// Decimal strings, True as 1, values up to 2^32 - 1 and IntEnum members all convert.
TEST_CASE("width: None and 0 are automatic; ints, True and decimal strings convert") {
    CHECK(resolve_width(nb::none()) == 0);
    CHECK(resolve_width(eval("0")) == 0);
    CHECK(cast_width(eval("'3'")) == 3);
    CHECK(cast_width(eval("True")) == 1);
    CHECK(cast_width(eval("4294967295")) == 4294967295u);
    CHECK(cast_width(eval("__import__('enum').IntEnum('E', 'A B')(2)")) == 2);
}

TEST_CASE("width: floats, negatives, out-of-range and non-numbers raise std::bad_cast") {
    // 2.0 is refused although it is integral, -8 and 2**32 fall outside the unsigned 32-bit range,
    // and a type object is not a number.
    for (const char *expr : {"1.5", "2.0", "-8", "2**32", "'x'", "None.__class__", "[]"})
        CHECK(throws_bad_cast([&] { cast_width(eval(expr)); }));
}

TEST_CASE("gap scores: extend defaults to the resolved open value") {
    // With both left as None, open takes the default -1 and extend follows it.
    GapScores g = resolve_gap_scores(-1, nb::none(), nb::none());
    CHECK(g.gap_open == -1 && g.gap_extend == -1 && g.is_linear());
    g = resolve_gap_scores(-1, eval("-5"), nb::none());
    CHECK(g.gap_open == -5 && g.gap_extend == -5 && g.is_linear());
    // An extend value given alone leaves open at the default, and unequal values are not linear.
    g = resolve_gap_scores(-1, nb::none(), eval("-2"));
    CHECK(g.gap_open == -1 && g.gap_extend == -2 && !g.is_linear());
    g = resolve_gap_scores(-1, eval("True"), eval("'3'"));
    CHECK(g.gap_open == 1 && g.gap_extend == 3);
    CHECK(throws_bad_cast([] { resolve_gap_scores(-1, eval("1.5"), nb::none()); }));
    // 2**63 is one past the signed 64-bit maximum.
    CHECK(throws_bad_cast([] { resolve_gap_scores(-1, nb::none(), eval("2**63")); }));
    // The open value is converted before the extend value is looked at.
    CHECK(throws_bad_cast([] { resolve_gap_scores(-1, eval("1.5"), eval("-1")); }));
}

TEST_CASE("scorer ids are signed 32-bit") {
    // The signed 32-bit minimum is accepted, 2**31 is one past the maximum, and the float 0.0 is
    // refused.
    CHECK(cast_scorer_id(eval("-2147483648")) == INT32_MIN);
    CHECK(cast_scorer_id(eval("7")) == 7);
    CHECK(throws_bad_cast([] { cast_scorer_id(eval("2**31")); }));
    CHECK(throws_bad_cast([] { cast_scorer_id(eval("0.0")); }));
}

TEST_CASE("guards raise their exact texts when the features are absent") {
    CpuFeatures none;
    CHECK(runtime_error_text([&] { check_backend(BackendId::Avx2, none, false); }) ==
          "x86 AVX2 backend is not available on this machine");
    CpuFeatures avx512 = none;
    avx512.avx2 = avx512.avx512f = avx512.avx512vl = avx512.avx512bw = true;
    // The AVX2 guard passes with the AVX2 and AVX-512 flags set.
    CHECK(runtime_error_text([&] { check_backend(BackendId::Avx2, avx512, false); }) == "");
    // AVX-512 flags alone do not satisfy the AVX10.1 256-bit guard when the last argument is
    // false. They do satisfy it when it is true.
    CHECK(runtime_error_text([&] { check_backend(BackendId::Avx10_256, avx512, false); }) ==
          "x86 AVX10.1 256-bit backend is not available on this machine");
    CHECK(backend_supported(BackendId::Avx10_256, avx512, true));
    CpuFeatures avx10 = avx512;
    avx10.avx10 = avx10.avx10_256 = true;
    avx10.avx10_version = 1;
    // With the AVX10 flags and version 1 the backend is supported without the last argument.
    CHECK(backend_supported(BackendId::Avx10_256, avx10, false));
    // The Swar backend needs none of the flags set here.
    CHECK(backend_supported(BackendId::Swar, none, false));
}

TEST_CASE("the real AVX10.1/256 guard follows the processor") {
    const CpuFeatures &f = cpu_features();
    const std::string text =
        runtime_error_text([&] { check_backend(BackendId::Avx10_256, f, false); });
    // On any processor, the guard is silent exactly when has_avx10_1_256 holds for the probed
    // features.
    CHECK(text == (has_avx10_1_256(f) ? ""
                                      : "x86 AVX10.1 256-bit backend is not available on this "
                                        "machine"));
}

TEST_CASE("the probe agrees with the compiler's own feature test") {
    const CpuFeatures &f = cpu_features();
    // __builtin_cpu_init must run before __builtin_cpu_supports, whose int result !! turns into
    // bool.
    __builtin_cpu_init();
    CHECK(f.sse41 == !!__builtin_cpu_supports("sse4.1"));
    CHECK(f.avx2 == !!__builtin_cpu_supports("avx2"));
    CHECK(f.avx512f == !!__builtin_cpu_supports("avx512f"));
    CHECK(f.avx512vl == !!__builtin_cpu_supports("avx512vl"));
    CHECK(f.avx512bw == !!__builtin_cpu_supports("avx512bw"));
    // Any reported AVX10 vector width also implies AVX10 version 1 or later and the AVX-512 BW and
    // VL features.
    if (f.avx10_256 || f.avx10_512)
        CHECK(f.avx10 && f.avx10_version >= 1 && has_avx512_bw_vl(f));
}
