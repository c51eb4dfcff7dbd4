// Python exception raisers shared by every entry function.
#include "frame/errors.h"

#include <cstdarg>

#include <nanobind/nanobind.h>

#include "frame/pending_error.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {
// Sets `type` with `message` as the pending exception, then throws python_error, which carries
// that pending exception out of the native code.
[[noreturn]] void raise_with(PyObject *type, const char *message) {
    PyErr_SetString(type, message);
    throw nb::python_error();
}
} // namespace

void raise_value_error(const char *message) { raise_with(PyExc_ValueError, message); }
// PyErr_FormatV formats with Python's own dialect and sets the ValueError; va_end runs before the
// throw, so the argument list is always closed.
void raise_value_error_format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    PyErr_FormatV(PyExc_ValueError, format, args);
    va_end(args);
    throw nb::python_error();
}
void raise_overflow_error(const char *message) { raise_with(PyExc_OverflowError, message); }
void raise_type_error(const char *message) { raise_with(PyExc_TypeError, message); }
void raise_runtime_error(const char *message) { raise_with(PyExc_RuntimeError, message); }
void raise_not_implemented_error(const char *message) {
    raise_with(PyExc_NotImplementedError, message);
}

// PyErr_NoMemory sets a MemoryError as the pending exception.
void raise_memory_error() {
    PyErr_NoMemory();
    throw nb::python_error();
}

void raise_linear_gaps_required() {
    raise_value_error("prepared Farrar scoring currently requires linear gaps; gap_open_score "
                      "and gap_extend_score must match");
}

void raise_pending_error() { throw nb::python_error(); }

void raise_from_pending(PyObject *type, const char *message) {
    // The cause is taken off first, because setting the new exception would replace it. The new
    // exception is then taken too, so it can be linked to the cause before it is restored as
    // pending.
    PyObject *cause = take_pending_exception();
    if (!cause)
        raise_with(type, message);
    PyErr_SetString(type, message);
    PyObject *error = take_pending_exception();
    // As `raise ... from cause`: the cause is shown, the implicit context suppressed.
    PyException_SetCause(error, Py_NewRef(cause));
    PyException_SetContext(error, cause);
    restore_exception(error);
    throw nb::python_error();
}

void raise_runtime_error_from_pending(const char *message) {
    raise_from_pending(PyExc_RuntimeError, message);
}

bool pending_error_may_be_replaced() {
    // PyErr_ExceptionMatches tests the pending exception's class, subclasses included, so a
    // MemoryError subclass is also passed through.
    return PyErr_ExceptionMatches(PyExc_Exception) && !PyErr_ExceptionMatches(PyExc_MemoryError);
}

} // namespace tarnwick
