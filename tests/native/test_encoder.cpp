// Kernel width selection and the generic token encoder.
#include <string>

#include <nanobind/nanobind.h>

#include "check.h"
#include "frame/channel_codes.h"
#include "frame/farrar_preprocess.h"
#include "frame/kernel_width.h"
#include "frame/prepare.h"
#include "python_eval.h"

namespace nb = nanobind;
using namespace tarnwick;

namespace {

using native_test::error_of;
using native_test::eval;

// Holds the first four scoring arguments at 1, -1, -1, -1 and the requested width at 0, the
// automatic choice, so only the total, the largest token and the token-test flag vary; it returns
// just the chosen width.
unsigned metric_width(std::uint64_t total, std::uint64_t largest = 0, bool token_test = false) {
    return select_kernel_width(1, -1, -1, -1, total, largest, token_test, 0).width;
}

// Precondition: the variant must already hold std::vector<T>, because get_if yields null for any
// other alternative and the result is dereferenced unchecked.
template <class T> std::vector<T> tokens_of(const TokenVector &v) {
    return *std::get_if<std::vector<T>>(&v);
}

} // namespace

// With the first argument at 1 the limits are the signed maxima: up to 127 gives 8, up to 32767
// gives 16, up to 2147483647 gives 32, and 2147483648 needs 64. With the first argument at 2, a
// total of 64 already needs 16 bits, as 2 × 64 = 128 passes 127. With all four scores at 0, a
// total of one million still selects 8.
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

// Here the token limits are unsigned maxima: 255 fits 8, 256 needs 16, 65536 needs 32 and 2^32
// needs 64. With the flag false, the same 2^32 token leaves the total of 10 alone to decide, which
// gives 8.
TEST_CASE("kernel width: the largest token counts only with the token test") {
    CHECK(metric_width(10, 255, true) == 8);
    CHECK(metric_width(10, 256, true) == 16);
    CHECK(metric_width(10, 65536, true) == 32);
    CHECK(metric_width(10, 4294967296ULL, true) == 64);
    CHECK(metric_width(10, 4294967296ULL, false) == 8);
}

TEST_CASE("kernel width: requested widths and overflow") {
    // A total of 0 selects 8 automatically, so each allowed request is at least as wide and is
    // returned unchanged.
    for (std::uint32_t w : {8u, 16u, 32u, 64u})
        CHECK(select_kernel_width(1, -1, -1, -1, 0, 0, false, w).width == w);
    const char *narrower =
        "ValueError: width cannot be narrower than the automatically selected kernel width";
    // A total of 200 automatically needs 16 bits, so a request for 8 is refused.
    CHECK(error_of([] { select_kernel_width(1, -1, -1, -1, 200, 0, false, 8); }) == narrower);
    // 7, 12 and 128 lie outside the allowed set and are refused even when a total of 1 would fit
    // any width.
    for (std::uint32_t w : {7u, 12u, 128u})
        CHECK(error_of([&] { select_kernel_width(1, -1, -1, -1, 1, 0, false, w); }) ==
              "ValueError: width must be None, 0, 8, 16, 32, or 64");
    const char *overflow =
        "OverflowError: alignment score bound exceeds the 64-bit kernel capacity";
    // INT64_MIN as the first argument overflows at totals of 1 and 2. 2^62 still fits a 64-bit
    // kernel at a total of 1 but overflows at a total of 2, where the bound would reach 2^63.
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 1, 0, false, 0); }) == overflow);
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 2, 0, false, 0); }) == overflow);
    CHECK(select_kernel_width(std::int64_t{1} << 62, 0, 0, 0, 1, 0, false, 0).width == 64);
    CHECK(error_of([] { select_kernel_width(std::int64_t{1} << 62, 0, 0, 0, 2, 0, false, 0); }) ==
          overflow);
    // The bound is checked before a bad width.
    CHECK(error_of([] { select_kernel_width(INT64_MIN, 0, 0, 0, 2, 0, false, 7); }) == overflow);
}

TEST_CASE("prepare_pair: kinds, widths and tokens") {
    // Two empty bytes give the Bytes kind, 8-bit width, largest token 0 and score bound 0.
    PreparedPair p = prepare_pair(eval("b''"), eval("b''"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Bytes && p.width == 8 && p.max_token == 0 && p.score_bound == 0);

    // Str tokens are code points: é is 233 and € is 8364. Because 8364 is above 255, the tokens
    // need 16 bits even though the score bound is tiny.
    p = prepare_pair(eval("'a\\u00e9'"), eval("'a\\u20ac'"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Str && p.width == 16 && p.max_token == 8364);
    CHECK((tokens_of<std::uint16_t>(p.query_tokens) == std::vector<std::uint16_t>{97, 233}));
    CHECK((tokens_of<std::uint16_t>(p.target_tokens) == std::vector<std::uint16_t>{97, 8364}));

    // A str query against a list target takes the Items kind. Items are numbered from 1 in
    // first-seen order, so 'a', 'b' and 'c' get 1, 2 and 3, and the Python objects are kept
    // alongside the tokens.
    p = prepare_pair(eval("'abc'"), eval("['a', 'b', 'c']"), 1, -1, -1, -1, 0);
    CHECK(p.kind == InputKind::Items && p.width == 8 && p.max_token == 3);
    CHECK((tokens_of<std::uint8_t>(p.target_tokens) == std::vector<std::uint8_t>{1, 2, 3}));
    CHECK(p.query_objects.size() == 3 && p.target_objects.size() == 3);

    // 1, 1.0 and True compare equal and hash alike in Python, so all three share token 1.
    p = prepare_pair(eval("[1, 1.0, True]"), eval("[]"), 1, -1, -1, -1, 0);
    CHECK((tokens_of<std::uint8_t>(p.query_tokens) == std::vector<std::uint8_t>{1, 1, 1}));
    CHECK(p.max_token == 1);

    // With every score 0 the bound is 0, so only the 256 distinct items decide. Their largest
    // token, 256, forces 16 bits.
    p = prepare_pair(eval("list(range(256))"), eval("[]"), 0, 0, 0, 0, 0);
    CHECK(p.max_token == 256 && p.width == 16);

    // A request wider than automatic is honoured and the tokens follow it.
    p = prepare_pair(eval("b'ab'"), eval("b'b'"), 1, -1, -1, -1, 32);
    // Variant index 2 is the alternative that a 32-bit width gives both token vectors.
    CHECK(p.width == 32 && p.query_tokens.index() == 2 && p.target_tokens.index() == 2);
}

TEST_CASE("prepare_pair and the byte views: errors and kinds") {
    // The bytes/str mismatch is reported even though both inputs are otherwise valid.
    CHECK(error_of([] { prepare_pair(eval("b'abc'"), eval("'abc'"), 1, -1, -1, -1, 0); }) ==
          "TypeError: bytes and str inputs cannot be aligned directly against each other");
    CHECK(error_of([] { prepare_pair(eval("('x',)"), eval("5"), 1, -1, -1, -1, 0); }) ==
          "TypeError: target must be bytes, str, or a sequence of immutable hashable objects");
    // U+0101 is 257, which needs 16 bits, so an explicit width of 8 is refused.
    CHECK(error_of([] { prepare_pair(eval("'\\u0101'"), eval("'a'"), 1, -1, -1, -1, 8); }) ==
          "ValueError: width cannot be narrower than the automatically selected kernel width");
    // The width is checked even for an empty vector.
    CHECK(error_of([] { convert_token_width(TokenVector{}, 12); }) ==
          "TypeError: unsupported kernel bit width");
    // The checks give 1 for bytes and 2 for a str whose characters all fit one byte. They give 0
    // for a str with a wider character, for bytearray and for a list.
    CHECK(byte_view_kind(eval("b'x'").ptr()) == 1);
    CHECK(byte_view_kind(eval("'\\u00e9'").ptr()) == 2);
    CHECK(byte_view_kind(eval("'\\u20ac'").ptr()) == 0);
    CHECK(byte_view_kind(eval("bytearray(b'x')").ptr()) == 0);
    CHECK(byte_view_kind(eval("['a']").ptr()) == 0);
    // The string is held in e rather than a temporary, so it stays alive while v is read. Its
    // one-byte view is the single byte 233.
    nb::object e = eval("'\\u00e9'");
    const ByteView v = byte_view(e.ptr(), 2);
    CHECK(v.size == 1 && v.data[0] == 233);
}

namespace {

using Codes = std::vector<std::uint8_t>;

// The width defaults to 0, the automatic choice; the scoring arguments are fixed as in
// metric_width.
FarrarPair channel_pair(const char *query, const char *target, std::uint32_t width = 0) {
    return farrar_preprocess_pair(eval(query), eval(target), 1, -1, -1, -1, width);
}

// The targets expression must evaluate to something the batch accepts as a sequence of target
// sequences; the width is always automatic.
FarrarBatch channel_batch(const char *query, const char *targets) {
    return farrar_preprocess_batch(eval(query), eval(targets), 1, -1, -1, -1, 0);
}

} // namespace

TEST_CASE("farrar_preprocess_pair: byte values, dense str and item codes") {
    // Bytes in a pair keep their raw values as channels, 0 and 255, while symbol_count counts the
    // distinct values, 2.
    FarrarPair p = channel_pair("b'\\x00\\xff'", "b'\\xff'");
    CHECK((p.query_channels == Codes{0, 255}) && (p.target_channels == Codes{255}));
    CHECK(p.symbol_count == 2 && p.width == 8);

    // Str codes are dense and assigned in first-seen order from the query onward: 'b' is 0 and 'a'
    // is 1.
    p = channel_pair("'ba'", "'ab'");
    CHECK((p.query_channels == Codes{0, 1}) && (p.target_channels == Codes{1, 0}));
    CHECK(p.symbol_count == 2);

    p = channel_pair("'ab'", "['a', 'b']");
    // A str query and a list of one-character strings share one alphabet, so equal characters get
    // equal codes.
    CHECK((p.query_channels == Codes{0, 1}) && (p.target_channels == Codes{0, 1}));

    // One-byte, two-byte and four-byte storage give the same codes through the narrow table,
    // the wide table and the hash map.
    for (const char *target : {"'cab'", "'cab\\u0101'", "'cab\\U0001F600'"}) {
        p = channel_pair("'abc'", target);
        CHECK((p.query_channels == Codes{0, 1, 2}));
        // Only the first three target codes are compared, since the fourth character, where
        // present, is a new symbol.
        CHECK((Codes(p.target_channels.begin(), p.target_channels.begin() + 3) == Codes{2, 0, 1}));
    }
    // A code point above 255 still fits an 8-bit channel: the width follows the score bound only.
    p = channel_pair("'\\u0101'", "'\\u0101'", 0);
    CHECK(p.width == 8 && (p.query_channels == Codes{0}));
}

TEST_CASE("farrar_preprocess_pair: the 256-symbol limit and the table reset after it") {
    const char *limit = "ValueError: Farrar token channel supports at most 256 distinct symbols";
    // The 256 code points 0 to 255 fill the alphabet, and the target reuses codes 0 and 255. A
    // 257th symbol, whether U+0100, an emoji or a 257th int, raises the limit error.
    FarrarPair p = channel_pair("''.join(map(chr, range(256)))", "'\\x00\\xff'");
    CHECK(p.symbol_count == 256 && (p.target_channels == Codes{0, 255}));
    for (const char *target : {"'\\u0100'", "'\\U0001F600'"})
        CHECK(error_of([&] { channel_pair("''.join(map(chr, range(256)))", target); }) == limit);
    CHECK(error_of([] { channel_pair("list(range(257))", "[]"); }) == limit);
    // The next encoding on this thread starts from code 0 again.
    p = channel_pair("'zy'", "'y'");
    CHECK((p.query_channels == Codes{0, 1}) && (p.target_channels == Codes{1}) &&
          p.symbol_count == 2);
    // Wider characters also restart at code 0 after the reset.
    p = channel_pair("'\\u0102\\u0101'", "'\\u0101'");
    CHECK((p.query_channels == Codes{0, 1}) && p.symbol_count == 2);
}

TEST_CASE("farrar_preprocess_pair: errors in their order") {
    // The checks run in this order: kind mismatch, query type, target type, item hashability, then
    // width. When both inputs are invalid, as with 5 and 6, the query is the one reported.
    CHECK(error_of([] { channel_pair("b'a'", "'a'"); }) ==
          "TypeError: bytes and str inputs cannot be aligned directly against each other");
    CHECK(error_of([] { channel_pair("5", "6"); }) ==
          "TypeError: query must be bytes, str, or a sequence of immutable hashable objects");
    CHECK(error_of([] { channel_pair("[1]", "6"); }) ==
          "TypeError: target must be bytes, str, or a sequence of immutable hashable objects");
    CHECK(error_of([] { channel_pair("[[1]]", "[]"); }) == "TypeError: unhashable type: 'list'");
    // 200 bytes push the bound past 127, so 8 bits are refused.
    CHECK(error_of([] { channel_pair("b'a' * 200", "b''", 8); }) ==
          "ValueError: width cannot be narrower than the automatically selected kernel width");
    CHECK(error_of([] { channel_pair("b'a'", "b''", 12); }) ==
          "ValueError: width must be None, 0, 8, 16, 32, or 64");
}

TEST_CASE("farrar_preprocess_batch: kinds, the shared alphabet and the width of the longest") {
    FarrarBatch b = channel_batch("b'ba'", "[]");
    // Unlike the pair, a batch gives bytes dense first-seen codes, so 'b' is 0 and 'a' is 1.
    CHECK((b.query_channels == Codes{0, 1}) && b.target_channels.empty() && b.width == 8);

    // A mixed target list takes the item rule: the bytes iterate as ints, so 'b' is new.
    b = channel_batch("b'ab'", "[b'a', 'b']");
    // The query bytes iterate to ints 97 and 98, coded 0 and 1. b'a' iterates to 97 and reuses 0,
    // while the str 'b' is a distinct object and gets 2.
    CHECK((b.query_channels == Codes{0, 1}) && (b.target_channels[0] == Codes{0}) &&
          (b.target_channels[1] == Codes{2}));
    CHECK(error_of([] { channel_batch("b'ab'", "['a', 'b']"); }) ==
          "TypeError: bytes and str inputs cannot be aligned directly against each other");
    CHECK(error_of([] { channel_batch("b'ab'", "5"); }) ==
          "TypeError: targets must be a sequence of target sequences");

    // Any iterable of targets is accepted. An empty string yields an empty channel, while 'd' and
    // U+0101 are new and get 3 and 4, which makes 5 symbols.
    b = channel_batch("'cab'", "iter(['b', '', 'd\\u0101'])");
    CHECK((b.query_channels == Codes{0, 1, 2}) && (b.target_channels[0] == Codes{2}) &&
          b.target_channels[1].empty() && (b.target_channels[2] == Codes{3, 4}) &&
          b.symbol_count == 5);

    b = channel_batch("b'x' * 20", "[b'y' * 100]");
    // The bound here is the query length plus the longest target: 20 + 100 = 120 fits 8 bits,
    // while 20 + 108 = 128 needs 16. x, y and z make 3 symbols.
    CHECK(b.score_bound == 120 && b.width == 8);
    b = channel_batch("b'x' * 20", "[b'y' * 100, b'z' * 108]");
    CHECK(b.score_bound == 128 && b.width == 16 && b.symbol_count == 3);

    // The limit counts the query and every target together.
    CHECK(error_of([] { channel_batch("list(range(200))", "[list(range(150, 257))]"); }) ==
          "ValueError: Farrar token channel supports at most 256 distinct symbols");
}

TEST_CASE("build_symbol_map: first-seen order and row table") {
    std::uint16_t rows[256];
    const Codes codes{5, 3, 5, 7};
    // The result lists the distinct codes in first-seen order, and rows maps each code to its
    // position. Every code not seen is marked 0xFFFF.
    CHECK((build_symbol_map(codes.data(), codes.size(), rows) == Codes{5, 3, 7}));
    CHECK(rows[5] == 0 && rows[3] == 1 && rows[7] == 2 && rows[0] == 0xFFFF && rows[4] == 0xFFFF);
    // A zero-length call returns nothing but still resets rows, so the earlier entry for 5 becomes
    // 0xFFFF.
    CHECK(build_symbol_map(codes.data(), 0, rows).empty() && rows[5] == 0xFFFF);
    const std::vector<Codes> targets{{9, 1}, {}, {1, 2}};
    // The vector overload walks the targets in order and passes over the empty one: 9, 1, then 2
    // at row 2.
    CHECK((build_symbol_map(targets, rows) == Codes{9, 1, 2}) && rows[2] == 2);
}
