// Kernel width selection and the generic token encoder.
#include <string>

#include <nanobind/nanobind.h>

#include "check.h"
#include "python_eval.h"
#include "frame/kernel_width.h"
#include "frame/prepare.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

using native_test::eval;

// "Type: text" of the Python error raised by `f`, or "" when none is raised.
template <class F> std::string error_of(F &&f) {
    try {
        f();
    } catch (nb::python_error &e) {
        return std::string(reinterpret_cast<PyTypeObject *>(e.type().ptr())->tp_name) + ": " +
               nb::str(e.value()).c_str();
    }
    return "";
}

unsigned metric_width(std::uint64_t total, std::uint64_t largest = 0, bool token_test = false) {
    return select_kernel_width(1, -1, -1, -1, total, largest, token_test, 0).width;
}

template <class T> std::vector<T> tokens_of(const TokenVector &v) {
    return *std::get_if<std::vector<T>>(&v);
}

} // namespace

TEST_CASE("kernel width: score bound boundaries of the metric scores") {
    CHECK(metric_width(0) == 8);
    CHECK(metric_width(127) == 8);
    CHECK(metric_width(128) == 16);
    CHECK(metric_width(32767) == 16);
    CHECK(metric_width(32768) == 32);
    CHECK(metric_width(2147483647) == 32);
    CHECK(metric_width(2147483648ULL) == 64);
    CHECK(select_kernel_width(2, -1, -1, -1, 64, 0, false, 0).width == 16);
    CHECK(select_kernel_width(0, 0, 0, 0, 1000000, 0, false, 0).width == 8);
}

TEST_CASE("kernel width: the largest token counts only with the token test") {
    CHECK(metric_width(10, 255, true) == 8);
    CHECK(metric_width(10, 256, true) == 16);
    CHECK(metric_width(10, 65536, true) == 32);
    CHECK(metric_width(10, 4294967296ULL, true) == 64);
    CHECK(metric_width(10, 4294967296ULL, false) == 8);
}

TEST_CASE("kernel width: requested widths and overflow") {
    for (std::uint32_t w : {8u, 16u, 32u, 64u})
        CHECK(select_kernel_width(1, -1, -1, -1, 0, 0, false, w).width == w);
    const char *narrower =
        "ValueError: width cannot be narrower than the automatically selected kernel width";
    CHECK(error_of([] { select_kernel_width(1, -1, -1, -1, 200, 0, false, 8); }) == narrower);
    for (std::uint32_t w : {7u, 12u, 128u})
        CHECK(error_of([&] { select_kernel_width(1, -1, -1, -1, 1, 0, false, w); }) ==
              "ValueError: width must be None, 0, 8, 16, 32, or 64");
    const char *overflow =
        "OverflowError: alignment score bound exceeds the 64-bit kernel capacity";
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 1, 0, false, 0); }) == overflow);
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 2, 0, false, 0); }) == overflow);
    CHECK(select_kernel_width(std::int64_t{1} << 62, 0, 0, 0, 1, 0, false, 0).width == 64);
    CHECK(error_of([] { select_kernel_width(std::int64_t{1} << 62, 0, 0, 0, 2, 0, false, 0); }) ==
          overflow);
    // The bound is checked before a bad width.
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 2, 0, false, 7); }) == overflow);
}

TEST_CASE("prepare_pair: kinds, widths and tokens") {
    PreparedPair p = prepare_pair(eval("b''"), eval("b''"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Bytes && p.width == 8 && p.max_token == 0 && p.score_bound == 0);

    p = prepare_pair(eval("'a\\u00e9'"), eval("'a\\u20ac'"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Str && p.width == 16 && p.max_token == 8364);
    CHECK((tokens_of<std::uint16_t>(p.query_tokens) == std::vector<std::uint16_t>{97, 233}));
    CHECK((tokens_of<std::uint16_t>(p.target_tokens) == std::vector<std::uint16_t>{97, 8364}));

    p = prepare_pair(eval("'abc'"), eval("['a', 'b', 'c']"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Items && p.width == 8 && p.max_token == 3);
    CHECK((tokens_of<std::uint8_t>(p.target_tokens) == std::vector<std::uint8_t>{1, 2, 3}));
    CHECK(p.query_objects.size() == 3 && p.target_objects.size() == 3);

    p = prepare_pair(eval("[1, 1.0, True]"), eval("[]"), 1, -1, -1, -1, 0);
    CHECK((tokens_of<std::uint8_t>(p.query_tokens) == std::vector<std::uint8_t>{1, 1, 1}));
    CHECK(p.max_token == 1);

    p = prepare_pair(eval("list(range(256))"), eval("[]"), 0, 0, 0, 0, 0);
    CHECK(p.max_token == 256 && p.width == 16);

    // A request wider than automatic is honoured and the tokens follow it.
    p = prepare_pair(eval("b'ab'"), eval("b'b'"), 1, -1, -1, -1, 32);
    CHECK(p.width == 32 && p.query_tokens.index() == 2 && p.target_tokens.index() == 2);
}

TEST_CASE("prepare_pair and the byte views: errors and kinds") {
    CHECK(error_of([] { prepare_pair(eval("b'abc'"), eval("'abc'"), 1, -1, -1, -1, 0); }) ==
          "TypeError: bytes and str inputs cannot be aligned directly against each other");
    CHECK(error_of([] { prepare_pair(eval("('x',)"), eval("5"), 1, -1, -1, -1, 0); }) ==
          "TypeError: target must be bytes, str, or a sequence of immutable hashable objects");
    CHECK(error_of([] { prepare_pair(eval("'\\u0101'"), eval("'a'"), 1, -1, -1, -1, 8); }) ==
          "ValueError: width cannot be narrower than the automatically selected kernel width");
    CHECK(error_of([] { convert_token_width(TokenVector{}, 12); }) ==
          "TypeError: unsupported kernel bit width");
    CHECK(byte_view_kind(eval("b'x'").ptr()) == 1);
    CHECK(byte_view_kind(eval("'\\u00e9'").ptr()) == 2);
    CHECK(byte_view_kind(eval("'\\u20ac'").ptr()) == 0);
    CHECK(byte_view_kind(eval("bytearray(b'x')").ptr()) == 0);
    CHECK(byte_view_kind(eval("['a']").ptr()) == 0);
    nb::object e = eval("'\\u00e9'");
    const ByteView v = byte_view(e.ptr(), 2);
    CHECK(v.size == 1 && v.data[0] == 233);
}
