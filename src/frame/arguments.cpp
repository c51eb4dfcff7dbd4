// Integer conversion of plain-object arguments, as nanobind's implicit int cast does it.
#include "frame/arguments.h"

#include <typeinfo>

#include "frame/backend.h"
#include "frame/interpreter_lock.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Clears any pending Python error, so a failed conversion shows only as std::bad_cast.
[[noreturn]] void cast_failure() {
    PyErr_Clear();
    throw std::bad_cast();
}

// Value of an int object within [lo, hi]; fails on overflow or range.
std::int64_t long_in_range(PyObject *integer, std::int64_t lo, std::int64_t hi) {
    // The call sets overflow for values beyond long long. A return of -1 with an error set signals
    // any other failure. Example: 2**40 passes here but exceeds UINT32_MAX in cast_width and
    // fails.
    int overflow = 0;
    const long long v = PyLong_AsLongLongAndOverflow(integer, &overflow);
    if (overflow != 0 || (v == -1 && PyErr_Occurred()) || v < lo || v > hi)
        cast_failure();
    return v;
}

std::int64_t convert_in_range(nb::handle value, std::int64_t lo, std::int64_t hi) {
    PyObject *o = value.ptr();
    // Fast path for exact ints only. Subclasses such as bool go through int() below.
    if (PyLong_CheckExact(o))
        return long_in_range(o, lo, hi);
    // Floats are refused even though int() would truncate them.
    if (PyFloat_Check(o))
        cast_failure();
    // int() returns a new reference that must be released on every path after this line.
    PyObject *integer = parked_when_ended([o] { return PyNumber_Long(o); });
    if (!integer)
        cast_failure();
    std::int64_t v;
    // Releases the converted int when the range check throws, then rethrows.
    try {
        v = long_in_range(integer, lo, hi);
    } catch (...) {
        Py_DECREF(integer);
        throw;
    }
    Py_DECREF(integer);
    return v;
}

} // namespace

std::int64_t cast_int64(nb::handle value) { return convert_in_range(value, INT64_MIN, INT64_MAX); }

// The range is [0, UINT32_MAX], so any negative width fails.
std::uint32_t cast_width(nb::handle width) {
    return static_cast<std::uint32_t>(convert_in_range(width, 0, UINT32_MAX));
}

std::int32_t cast_scorer_id(nb::handle scorer) {
    return static_cast<std::int32_t>(convert_in_range(scorer, INT32_MIN, INT32_MAX));
}

std::uint32_t resolve_width(nb::handle width) { return width.is_none() ? 0 : cast_width(width); }

// Example: gap_score -2 with open None and extend -1 gives open -2 and extend -1. Open -5 with
// extend None gives -5 for both.
GapScores resolve_gap_scores(std::int64_t gap_score, nb::handle gap_open_score,
                             nb::handle gap_extend_score) {
    GapScores gaps{gap_score, gap_score};
    if (!gap_open_score.is_none())
        gaps.gap_open = cast_int64(gap_open_score);
    // gap_extend defaults to the resolved gap_open, not to gap_score.
    gaps.gap_extend = gaps.gap_open;
    if (!gap_extend_score.is_none())
        gaps.gap_extend = cast_int64(gap_extend_score);
    return gaps;
}

AlignmentScores resolve_alignment_scores(std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nb::handle gap_open_score,
                                         nb::handle gap_extend_score, nb::handle width) {
    // The width is converted before the gap values, so a bad width is reported first.
    const std::uint32_t requested = resolve_width(width);
    const GapScores gaps = resolve_gap_scores(gap_score, gap_open_score, gap_extend_score);
    return {match, mismatch, gaps.gap_open, gaps.gap_extend, requested};
}

AlignmentScores guarded_alignment_scores(std::int64_t match, std::int64_t mismatch,
                                         std::int64_t gap_score, nb::handle gap_open_score,
                                         nb::handle gap_extend_score, nb::handle width) {
    const AlignmentScores scores = resolve_alignment_scores(
        match, mismatch, gap_score, gap_open_score, gap_extend_score, width);
    // The processor guard runs only after every argument has converted, so conversion errors are
    // raised before an unavailable-backend error.
    ensure_backend_available();
    return scores;
}

} // namespace tarnwick
