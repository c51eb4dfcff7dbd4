// Keeps the caller's pending Python exception aside while cleanup code calls into Python.
#pragma once

#include <Python.h>

namespace tarnwick {

// Takes the pending exception (if any) out of the interpreter and puts it back on destruction,
// so that Python code run from a destructor, a deallocator or a tp_clear while an exception
// unwinds neither sees it nor replaces it. Whatever the code in between leaves pending is
// discarded. Needs the interpreter lock for its whole lifetime.
class PendingErrorGuard {
  public:
#if PY_VERSION_HEX >= 0x030C0000
    PendingErrorGuard() : exception_(PyErr_GetRaisedException()) {}
    ~PendingErrorGuard() {
        PyErr_Clear();
        PyErr_SetRaisedException(exception_);
    }
#else
    PendingErrorGuard() { PyErr_Fetch(&type_, &value_, &traceback_); }
    ~PendingErrorGuard() {
        PyErr_Clear();
        PyErr_Restore(type_, value_, traceback_);
    }
#endif
    PendingErrorGuard(const PendingErrorGuard &) = delete;
    PendingErrorGuard &operator=(const PendingErrorGuard &) = delete;

  private:
#if PY_VERSION_HEX >= 0x030C0000
    PyObject *exception_;
#else
    PyObject *type_ = nullptr, *value_ = nullptr, *traceback_ = nullptr;
#endif
};

} // namespace tarnwick
