// Generic token encoder: bytes and str copied from their storage, items interned to ids.
#include "frame/prepare.h"

#include <algorithm>

#include "frame/errors.h"
#include "frame/kernel_width.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Starts from zero, so an empty vector gives 0; the tokens are unsigned, so zero is also the
// floor. Example: {3, 200, 7} gives 200.
template <class T> std::uint64_t largest(const std::vector<T> &tokens) {
    T best = 0;
    for (T v : tokens)
        best = v > best ? v : best;
    return best;
}

// Converts element by element with ordinary integer conversion, so a narrower To keeps only the
// low bits of each value.
template <class From, class To> std::vector<To> widen(const std::vector<From> &tokens) {
    return std::vector<To>(tokens.begin(), tokens.end());
}

} // namespace

// The length of whichever alternative the variant currently holds, whatever its width.
std::size_t token_count(const TokenVector &tokens) {
    return std::visit([](const auto &v) { return v.size(); }, tokens);
}

// Copies the code units at the str's own storage width, so the variant index is 0, 1 or 2, and
// records the largest code point for width selection. Example: "aé" has one-byte storage, tokens
// {97, 233}, max_token 233.
CodeUnits unicode_code_units(PyObject *text) {
    if (PyUnicode_READY(text) != 0)
        throw nb::python_error();
    const std::size_t n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(text));
    const void *data = PyUnicode_DATA(text);
    switch (PyUnicode_KIND(text)) {
    case PyUnicode_1BYTE_KIND: {
        const auto *p = static_cast<const std::uint8_t *>(data);
        std::vector<std::uint8_t> v(p, p + n);
        const std::uint64_t top = largest(v);
        return {std::move(v), top};
    }
    case PyUnicode_2BYTE_KIND: {
        const auto *p = static_cast<const std::uint16_t *>(data);
        std::vector<std::uint16_t> v(p, p + n);
        const std::uint64_t top = largest(v);
        return {std::move(v), top};
    }
    case PyUnicode_4BYTE_KIND: {
        const auto *p = static_cast<const std::uint32_t *>(data);
        std::vector<std::uint32_t> v(p, p + n);
        const std::uint64_t top = largest(v);
        return {std::move(v), top};
    }
    default:
        raise_type_error("unsupported Python Unicode storage kind");
    }
}

std::vector<nb::object> sequence_items(nb::handle object, const char *name) {
    // Only the first character of `name` is checked: 'q' selects the query text, anything else the
    // target text.
    const char *message = name[0] == 'q'
                              ? "query must be bytes, str, or a sequence of immutable hashable "
                                "objects"
                              : "target must be bytes, str, or a sequence of immutable hashable "
                                "objects";
    // PySequence_Fast returns a list or tuple as is, with a new reference; any other iterable is
    // consumed into a new list, which can run Python code.
    PyObject *sequence = parked_when_ended([&] { return PySequence_Fast(object.ptr(), message); });
    if (!sequence)
        throw nb::python_error();
    // The steal hands the fast sequence to `hold`, which releases it on every exit, including the
    // throws below.
    nb::object hold = nb::steal(sequence);
    const Py_ssize_t n = PySequence_Fast_GET_SIZE(sequence);
    PyObject **elements = PySequence_Fast_ITEMS(sequence);
    std::vector<nb::object> items;
    items.reserve(static_cast<std::size_t>(n));
    // Each borrow takes its own reference, so the items outlive the fast sequence released on
    // return.
    for (Py_ssize_t i = 0; i < n; ++i)
        items.push_back(nb::borrow(elements[i]));
    return items;
}

// The check comes before the increment, so the counter never wraps to 0; since it starts at 0 in
// prepare_pair, the first new item gets id 1.
std::vector<std::uint64_t> intern_objects(const std::vector<nb::object> &items,
                                          PyObject *dictionary, std::uint64_t &counter) {
    return intern_items<std::uint64_t>(items, dictionary, [&counter] {
        if (counter == UINT64_MAX)
            raise_overflow_error("too many unique objects to serialize into 64-bit tokens");
        return ++counter;
    });
}

// Both bounds start at the first value, or at 0 when n is 0. Example: bytes 05 02 09 give values
// 5, 2, 9, lowest 2 and highest 9.
template <class T> void PlainItems::read_values(const T *data, std::size_t n, Family family) {
    size_ = n;
    family_ = family;
    std::int64_t *out = values_.resize(n);
    T low = n ? data[0] : 0, high = low;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = data[i];
        low = std::min(low, data[i]);
        high = std::max(high, data[i]);
    }
    lowest_ = low;
    highest_ = high;
}

bool PlainItems::read(PyObject *object) {
    if (PyBytes_CheckExact(object)) {
        read_values(reinterpret_cast<const std::uint8_t *>(PyBytes_AS_STRING(object)),
                    static_cast<std::size_t>(PyBytes_GET_SIZE(object)), Family::Ints);
        return true;
    }
    if (PyUnicode_CheckExact(object)) {
        // A legacy str that is not ready is declined, not made ready, because readying can fail
        // and this method raises nothing.
        if (!PyUnicode_IS_READY(object))
            return false;
        const std::size_t n = static_cast<std::size_t>(PyUnicode_GET_LENGTH(object));
        const void *data = PyUnicode_DATA(object);
        switch (PyUnicode_KIND(object)) {
        case PyUnicode_1BYTE_KIND:
            read_values(static_cast<const std::uint8_t *>(data), n, Family::Chars);
            return true;
        case PyUnicode_2BYTE_KIND:
            read_values(static_cast<const std::uint16_t *>(data), n, Family::Chars);
            return true;
        case PyUnicode_4BYTE_KIND:
            read_values(static_cast<const std::uint32_t *>(data), n, Family::Chars);
            return true;
        default:
            return false;
        }
    }
    if (!PyList_CheckExact(object) && !PyTuple_CheckExact(object))
        return false;
    // Exact lists and tuples are read in place with borrowed pointers, so no Python code runs and
    // no references are taken.
    PyObject **elements = PySequence_Fast_ITEMS(object);
    size_ = static_cast<std::size_t>(PySequence_Fast_GET_SIZE(object));
    if (size_ == 0) {
        family_ = Family::Empty;
        return true;
    }
    std::int64_t *out = values_.resize(size_);
    std::int64_t low = INT64_MAX, high = INT64_MIN;
    // The first element fixes the family for the whole sequence. Example: [1, "a"] is Ints, so "a"
    // fails the int check and read returns false.
    family_ = PyUnicode_CheckExact(elements[0]) ? Family::Chars : Family::Ints;
    for (std::size_t i = 0; i < size_; ++i) {
        PyObject *item = elements[i];
        std::int64_t v;
        if (family_ == Family::Ints) {
            // Subclasses of int other than bool may redefine equality and hashing.
            if (!PyLong_CheckExact(item) && !PyBool_Check(item))
                return false;
            int overflow = 0;
            v = PyLong_AsLongLongAndOverflow(item, &overflow);
            // Values outside the signed 64-bit range make read return false instead of raising
            // OverflowError.
            if (overflow != 0)
                return false;
        } else {
            // Only exact str objects of length one qualify: "ab" or a str subclass returns false.
            if (!PyUnicode_CheckExact(item) || !PyUnicode_IS_READY(item) ||
                PyUnicode_GET_LENGTH(item) != 1)
                return false;
            v = PyUnicode_READ_CHAR(item, 0);
        }
        out[i] = v;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    lowest_ = low;
    highest_ = high;
    return true;
}

// Converts from the active alternative to the requested width; any width other than 8, 16, 32 or
// 64 raises TypeError.
TokenVector convert_token_width(const TokenVector &tokens, unsigned width) {
    return std::visit(
        [width](const auto &v) -> TokenVector {
            switch (width) {
            case 8:
                return widen<typename std::decay_t<decltype(v)>::value_type, std::uint8_t>(v);
            case 16:
                return widen<typename std::decay_t<decltype(v)>::value_type, std::uint16_t>(v);
            case 32:
                return widen<typename std::decay_t<decltype(v)>::value_type, std::uint32_t>(v);
            case 64:
                return widen<typename std::decay_t<decltype(v)>::value_type, std::uint64_t>(v);
            default:
                raise_type_error("unsupported kernel bit width");
            }
        },
        tokens);
}

namespace {

// Moves the tokens when they already have the width, converts them otherwise.
TokenVector at_width(TokenVector &&tokens, unsigned width) {
    // Alternative i holds tokens of 8 << i bits, so index 2 matches width 32. A side already at
    // the chosen width is moved without a copy.
    if ((8u << tokens.index()) == width)
        return std::move(tokens);
    return convert_token_width(tokens, width);
}

} // namespace

// The checks accept subclasses of bytes and str. Any mix other than bytes with bytes or str with
// str, apart from bytes with str, falls to Items. Example: b"ab" against [1, 2] gives Items.
InputKind pair_input_kind(nb::handle query, nb::handle target) {
    PyObject *q = query.ptr();
    PyObject *t = target.ptr();
    const bool q_bytes = PyBytes_Check(q), t_bytes = PyBytes_Check(t);
    const bool q_str = PyUnicode_Check(q), t_str = PyUnicode_Check(t);
    if ((q_bytes && t_str) || (q_str && t_bytes))
        raise_type_error("bytes and str inputs cannot be aligned directly against each other");
    if (q_bytes && t_bytes)
        return InputKind::Bytes;
    return q_str && t_str ? InputKind::Str : InputKind::Items;
}

PreparedPair prepare_pair(nb::handle query, nb::handle target, std::int64_t match,
                          std::int64_t mismatch, std::int64_t gap_open, std::int64_t gap_extend,
                          std::uint32_t width) {
    PyObject *q = query.ptr();
    PyObject *t = target.ptr();
    PreparedPair pair;
    pair.kind = pair_input_kind(query, target);
    if (pair.kind == InputKind::Bytes) {
        const auto *qp = reinterpret_cast<const std::uint8_t *>(PyBytes_AS_STRING(q));
        const auto *tp = reinterpret_cast<const std::uint8_t *>(PyBytes_AS_STRING(t));
        // Both byte sides start as 8-bit tokens, at variant index 0.
        std::vector<std::uint8_t> qv(qp, qp + PyBytes_GET_SIZE(q));
        std::vector<std::uint8_t> tv(tp, tp + PyBytes_GET_SIZE(t));
        pair.max_token = std::max(largest(qv), largest(tv));
        pair.query_tokens = std::move(qv);
        pair.target_tokens = std::move(tv);
    } else if (pair.kind == InputKind::Str) {
        // The two str sides may have different storage widths; at_width brings them to the same
        // width below.
        CodeUnits qu = unicode_code_units(q);
        CodeUnits tu = unicode_code_units(t);
        pair.max_token = std::max(qu.max_token, tu.max_token);
        pair.query_tokens = std::move(qu.tokens);
        pair.target_tokens = std::move(tu.tokens);
    } else {
        pair.query_objects = sequence_items(query, "query");
        pair.target_objects = sequence_items(target, "target");
        // One dictionary serves both sides, so an item on either side gets the same id; it is
        // released when `hold` goes out of scope.
        PyObject *dictionary = PyDict_New();
        if (!dictionary)
            throw nb::python_error();
        nb::object hold = nb::steal(dictionary);
        std::uint64_t counter = 0;
        pair.query_tokens = intern_objects(pair.query_objects, dictionary, counter);
        pair.target_tokens = intern_objects(pair.target_objects, dictionary, counter);
        // The ids run from 1 to counter, so counter is both the largest token and the number of
        // distinct items. Example: query ["x", "y"] and target ["y", "z"] give query {1, 2},
        // target {2, 3} and max_token 3.
        pair.max_token = counter;
    }

    // The total length of both sides feeds the score bound.
    const std::size_t total = token_count(pair.query_tokens) + token_count(pair.target_tokens);
    const KernelWidth chosen =
        select_kernel_width(match, mismatch, gap_open, gap_extend, total, pair.max_token,
                            pair.kind != InputKind::Bytes, width);
    pair.width = chosen.width;
    pair.score_bound = chosen.score_bound;
    // After this step both sides hold the chosen width, so they are at the same variant index.
    pair.query_tokens = at_width(std::move(pair.query_tokens), chosen.width);
    pair.target_tokens = at_width(std::move(pair.target_tokens), chosen.width);
    return pair;
}

} // namespace tarnwick
