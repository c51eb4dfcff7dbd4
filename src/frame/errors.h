// Raisers that set a Python exception and unwind with nanobind's python_error.
#pragma once

// The interpreter's object type, as Python.h declares it, so that kernels need not include it.
typedef struct _object PyObject;

namespace tarnwick {

[[noreturn]] void raise_value_error(const char *message);
// printf-style text in PyErr_Format's dialect (%zu, %d, %s).
[[noreturn]] void raise_value_error_format(const char *format, ...);
[[noreturn]] void raise_overflow_error(const char *message);
[[noreturn]] void raise_type_error(const char *message);
[[noreturn]] void raise_runtime_error(const char *message);
[[noreturn]] void raise_not_implemented_error(const char *message);
[[noreturn]] void raise_memory_error();
[[noreturn]] void raise_linear_gaps_required();
// Throws python_error for the exception that is already pending.
[[noreturn]] void raise_pending_error();
// An exception of `type` with `message` in place of the pending exception, which becomes its
// cause; a plain one when none is pending.
[[noreturn]] void raise_from_pending(PyObject *type, const char *message);
// RuntimeError with `message` in place of the pending exception, which becomes its cause.
[[noreturn]] void raise_runtime_error_from_pending(const char *message);
// Whether the pending exception is an ordinary failure that a function may report as an error
// of its own: an Exception other than MemoryError. An interrupt, an exit request or any other
// BaseException, and running out of memory, reach the caller as they are.
bool pending_error_may_be_replaced();

} // namespace tarnwick
