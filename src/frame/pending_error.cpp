// The pending Python exception taken out of the interpreter as one object, and put back.
#include "frame/pending_error.h"

namespace tarnwick {

// Returns a new reference to one normalised exception object with its traceback attached, or null
// when nothing is pending; before Python 3.12 the fetched type, value and traceback triple is
// folded into that one value.
PyObject *take_pending_exception() noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    return PyErr_GetRaisedException();
#else
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    if (!type)
        return nullptr;
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback) {
        PyException_SetTraceback(value, traceback);
        Py_DECREF(traceback);
    }
    Py_XDECREF(type);
    return value;
#endif
}

void restore_exception(PyObject *exception) noexcept {
#if PY_VERSION_HEX >= 0x030C0000
    PyErr_SetRaisedException(exception);
#else
    if (!exception) {
        PyErr_Clear();
        return;
    }
    // PyErr_Restore steals all three references: a new type reference, the passed exception's own
    // reference and the new reference from PyException_GetTraceback.
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject *>(Py_TYPE(exception))), exception,
                  PyException_GetTraceback(exception));
#endif
}

} // namespace tarnwick
