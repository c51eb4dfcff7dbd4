// Rendering of aligned sequences: bytes with '-', str with '-', items as a tuple with None.
#include "frame/alignment_result.h"

#include <type_traits>
#include <utility>
#include <vector>

#include "frame/cell_width.h"
#include "frame/errors.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Each operation equal to the gap letter emits '-' without using a token. Every other operation
// uses tokens[index] from start on and keeps its low byte. Example: start 2, "=I=" with gap 'I'
// gives tokens[2], '-', tokens[3].
template <class T>
nb::object render_bytes(const std::vector<T> &tokens, std::uint64_t start,
                        const std::string &operations, char gap) {
    std::string out;
    out.reserve(operations.size());
    std::uint64_t index = start;
    for (const char op : operations)
        out.push_back(op == gap ? '-' : static_cast<char>(tokens[index++] & 0xFF));
    // The result may be null when allocation fails; render_side checks it.
    return nb::steal(PyBytes_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size())));
}

// Built from code points rather than decoded from UTF-8, so a str holding a lone surrogate
// renders like any other.
template <class T>
nb::object render_text(const std::vector<T> &tokens, std::uint64_t start,
                       const std::string &operations, char gap) {
    // Each token is taken directly as a code point and the text is built in the 4-byte kind.
    std::vector<Py_UCS4> out;
    out.reserve(operations.size());
    std::uint64_t index = start;
    for (const char op : operations)
        out.push_back(op == gap ? Py_UCS4('-') : static_cast<Py_UCS4>(tokens[index++]));
    return nb::steal(PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, out.data(),
                                               static_cast<Py_ssize_t>(out.size())));
}

// Gaps become None. Py_NewRef is needed because PyTuple_SET_ITEM steals the reference it is given.
nb::object render_objects(const std::vector<nb::object> &items, std::uint64_t start,
                          const std::string &operations, char gap) {
    PyObject *tuple = PyTuple_New(static_cast<Py_ssize_t>(operations.size()));
    if (!tuple)
        raise_pending_error();
    // The handle owns the new tuple, so it is released if filling it is cut short.
    nb::object hold = nb::steal(tuple);
    std::uint64_t index = start;
    Py_ssize_t column = 0;
    for (const char op : operations) {
        PyObject *item = op == gap ? Py_None : items[index++].ptr();
        PyTuple_SET_ITEM(tuple, column++, Py_NewRef(item));
    }
    return hold;
}

template <class T>
nb::object render_side(const PreparedPair &pair, const std::vector<T> &tokens,
                       const std::vector<nb::object> &items, std::uint64_t start,
                       const std::string &operations, char gap) {
    nb::object side;
    // Items render as a tuple, Str as a str, and every other input kind as bytes.
    switch (pair.kind) {
    case InputKind::Items:
        side = render_objects(items, start, operations, gap);
        break;
    case InputKind::Str:
        side = render_text(tokens, start, operations, gap);
        break;
    default:
        side = render_bytes(tokens, start, operations, gap);
        break;
    }
    // An invalid object means a CPython call failed with an error set; it is raised here as a C++
    // exception.
    if (!side.is_valid())
        raise_pending_error();
    return side;
}

// std::get throws bad_variant_access unless both token variants hold vector<Token>. The query
// shows a gap at each 'I' and the target at each 'D'.
template <class Token> void render_both(const PreparedPair &pair, AlignmentResult &result) {
    const auto &query = std::get<std::vector<Token>>(pair.query_tokens);
    const auto &target = std::get<std::vector<Token>>(pair.target_tokens);
    result.aligned_query =
        render_side(pair, query, pair.query_objects, result.query_start, result.operations, 'I');
    result.aligned_target =
        render_side(pair, target, pair.target_objects, result.target_start, result.operations, 'D');
}

} // namespace

AlignmentResult alignment_result_from_operations(const PreparedPair &pair, std::int64_t score,
                                                 std::uint64_t query_start, std::uint64_t query_end,
                                                 std::uint64_t target_start,
                                                 std::uint64_t target_end, std::string operations) {
    AlignmentResult result;
    static_cast<AlignmentSpan &>(result) = {score, query_start, query_end, target_start,
                                            target_end};
    result.operations = std::move(operations);
    // Widths 8, 16, 32 and 64 select the unsigned form of the signed cell type, so width 8 reads
    // uint8_t tokens. Any other width raises RuntimeError.
    with_cell_type(pair.width, "unsupported kernel width",
                   [&]<class C>() { render_both<std::make_unsigned_t<C>>(pair, result); });
    return result;
}

// Passing path.operations to the by-value parameter copies it, so the path is left unchanged.
AlignmentResult alignment_result_from_path(const PreparedPair &pair, const AlignmentPath &path) {
    return alignment_result_from_operations(pair, path.score, path.query_start, path.query_end,
                                            path.target_start, path.target_end, path.operations);
}

} // namespace tarnwick
