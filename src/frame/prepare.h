// Generic token encoder: a query/target pair of bytes, str or item sequences as two token
// vectors of one width, and the zero-copy byte views of bytes and one-byte str objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/alignment_scores.h"
#include "frame/errors.h"
#include "frame/interpreter_lock.h"
#include "frame/small_buffer.h"

namespace tarnwick {

enum class InputKind : std::uint8_t { Bytes = 0, Str = 1, Items = 2 };

// Alternative i holds tokens of 8 << i bits.
using TokenVector = std::variant<std::vector<std::uint8_t>, std::vector<std::uint16_t>,
                                 std::vector<std::uint32_t>, std::vector<std::uint64_t>>;

std::size_t token_count(const TokenVector &tokens);

// The kind of a pair's inputs: bytes when both are bytes, str when both are str, items
// otherwise; bytes against str raises TypeError. Both encoders ask it first.
InputKind pair_input_kind(nanobind::handle query, nanobind::handle target);

struct PreparedPair {
    InputKind kind = InputKind::Bytes;
    std::uint8_t width = 8;
    std::uint64_t max_token = 0;
    std::uint64_t score_bound = 0;
    TokenVector query_tokens;
    TokenVector target_tokens;
    // Items only: the elements themselves, for rendering. Members are destroyed in reverse
    // order, so the target's references go first, then the query's, then the tokens.
    std::vector<nanobind::object> query_objects;
    std::vector<nanobind::object> target_objects;
};

// Both sides at one width chosen by select_kernel_width from the four scores (which only
// feed the score bound) and the requested width (0 = automatic).
PreparedPair prepare_pair(nanobind::handle query, nanobind::handle target, std::int64_t match,
                          std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                          std::uint32_t width);

inline PreparedPair prepare_pair(nanobind::handle query, nanobind::handle target,
                                 const AlignmentScores &s) {
    return prepare_pair(query, target, s.match, s.mismatch, s.gap_open, s.gap_extend, s.width);
}

struct CodeUnits {
    TokenVector tokens;
    std::uint64_t max_token;
};
// Code points of one str at the width of its storage.
CodeUnits unicode_code_units(PyObject *text);

// The elements of an iterable as owning references; `name` ("query" or "target") starts the
// error text of a non-iterable object.
std::vector<nanobind::object> sequence_items(nanobind::handle object, const char *name);

// One id per item from `dictionary`, shared by the sides of one encoding: an item seen before
// keeps its id, a new one gets new_id(), which raises its encoder's limit.
template <class Id, class NewId>
std::vector<Id> intern_items(const std::vector<nanobind::object> &items, PyObject *dictionary,
                             NewId new_id) {
    std::vector<Id> ids;
    ids.reserve(items.size());
    for (const nanobind::object &item : items) {
        // Items' own __hash__ and __eq__ run here.
        PyObject *found =
            parked_when_ended([&] { return PyDict_GetItemWithError(dictionary, item.ptr()); });
        if (found) {
            ids.push_back(static_cast<Id>(PyLong_AsUnsignedLongLong(found)));
            continue;
        }
        if (PyErr_Occurred())
            throw nanobind::python_error();
        const std::uint64_t id = new_id();
        PyObject *value = PyLong_FromUnsignedLongLong(id);
        if (!value)
            throw nanobind::python_error();
        const int status =
            parked_when_ended([&] { return PyDict_SetItem(dictionary, item.ptr(), value); });
        Py_DECREF(value);
        if (status != 0)
            throw nanobind::python_error();
        ids.push_back(static_cast<Id>(id));
    }
    return ids;
}

// The generic encoder's ids: 1, 2, 3 ... in first-seen order; `counter` holds the last id
// handed out.
std::vector<std::uint64_t> intern_objects(const std::vector<nanobind::object> &items,
                                          PyObject *dictionary, std::uint64_t &counter);

TokenVector convert_token_width(const TokenVector &tokens, unsigned width);

struct ByteView {
    const std::uint8_t *data;
    std::size_t size;
};

// 1 for bytes, 2 for str of one-byte storage, 0 otherwise.
inline int byte_view_kind(PyObject *object) {
    if (PyBytes_Check(object))
        return 1;
    if (PyUnicode_Check(object)) {
        if (PyUnicode_READY(object) != 0)
            throw nanobind::python_error();
        return PyUnicode_KIND(object) == PyUnicode_1BYTE_KIND ? 2 : 0;
    }
    return 0;
}

// The object's own storage; `kind` is the nonzero value byte_view_kind gave for it.
inline ByteView byte_view(PyObject *object, int kind) {
    if (kind == 1)
        return {reinterpret_cast<const std::uint8_t *>(PyBytes_AS_STRING(object)),
                static_cast<std::size_t>(PyBytes_GET_SIZE(object))};
    return {static_cast<const std::uint8_t *>(PyUnicode_DATA(object)),
            static_cast<std::size_t>(PyUnicode_GET_LENGTH(object))};
}

// Items whose equality is that of a plain value, read without running Python code: an exact
// list or tuple whose elements are all exact ints or bools within the signed 64-bit range
// (family Ints), or all one-character exact str objects (family Chars); an exact bytes object
// iterates as ints, an exact str as one-character strings. Two items of one family are equal
// exactly when their values are, so the values stand in for the interned item ids.
class PlainItems {
  public:
    enum class Family : std::uint8_t { Empty, Ints, Chars };

    // False (and nothing raised) when `object` is not of that shape.
    bool read(PyObject *object);
    // Whether the two sides' values compare as their items do: one family, or an empty list
    // or tuple on either side.
    bool comparable(const PlainItems &other) const {
        return family_ == other.family_ || family_ == Family::Empty ||
               other.family_ == Family::Empty;
    }

    const std::int64_t *values() const { return values_.data(); }
    std::size_t size() const { return size_; }
    std::int64_t lowest() const { return lowest_; }
    std::int64_t highest() const { return highest_; }

  private:
    template <class T> void read_values(const T *data, std::size_t n, Family family);

    SmallBuffer<std::int64_t, 64> values_;
    std::size_t size_ = 0;
    Family family_ = Family::Empty;
    std::int64_t lowest_ = 0;
    std::int64_t highest_ = 0;
};

// The code points of one str read in place: `kind` bytes per code point.
struct UnicodeStorage {
    const void *data;
    std::size_t length;
    int kind;
};

// The storage of a str, made ready first; a storage kind other than 1, 2 or 4 bytes per code
// point raises TypeError, as unicode_code_units does.
inline UnicodeStorage unicode_storage(PyObject *text) {
    if (PyUnicode_READY(text) != 0)
        throw nanobind::python_error();
    const int kind = PyUnicode_KIND(text);
    if (kind != PyUnicode_1BYTE_KIND && kind != PyUnicode_2BYTE_KIND &&
        kind != PyUnicode_4BYTE_KIND)
        raise_type_error("unsupported Python Unicode storage kind");
    return {PyUnicode_DATA(text), static_cast<std::size_t>(PyUnicode_GET_LENGTH(text)), kind};
}

} // namespace tarnwick
