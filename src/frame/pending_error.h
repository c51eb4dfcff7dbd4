// Keeps the caller's pending Python exception aside while cleanup code calls into Python.
#pragma once

#include <Python.h>

namespace tarnwick {

// The pending exception as one normalised object with its traceback, taken out of the
// interpreter (null when none is pending); and the way back (null clears).
PyObject *take_pending_exception() noexcept;
void restore_exception(PyObject *exception) noexcept;

// Takes the pending exception (if any) out of the interpreter and puts it back on destruction,
// so that Python code run from a destructor, a deallocator or a tp_clear while an exception
// unwinds neither sees it nor replaces it. Whatever the code in between leaves pending is
// discarded. Needs the interpreter lock for its whole lifetime.
class PendingErrorGuard {
  public:
    PendingErrorGuard() noexcept : exception_(take_pending_exception()) {}
    ~PendingErrorGuard() {
        PyErr_Clear();
        restore_exception(exception_);
    }
    PendingErrorGuard(const PendingErrorGuard &) = delete;
    PendingErrorGuard &operator=(const PendingErrorGuard &) = delete;

  private:
    PyObject *exception_;
};

} // namespace tarnwick
