// Raisers that set a Python exception and unwind with nanobind's python_error.
#pragma once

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
// RuntimeError with `message` in place of the pending exception, which becomes its cause.
[[noreturn]] void raise_runtime_error_from_pending(const char *message);

} // namespace tarnwick
