// Evaluating a Python expression from a native test, and the Python error a call raises.
#pragma once

#include <string>

#include <nanobind/nanobind.h>

namespace native_test {

// The value of `expression`, evaluated in a fresh namespace; a Python error is rethrown.
inline nanobind::object eval(const char *expression) {
    PyObject *globals = PyDict_New();
    PyObject *result = PyRun_String(expression, Py_eval_input, globals, globals);
    Py_DECREF(globals);
    if (!result)
        throw nanobind::python_error();
    return nanobind::steal(result);
}

// "Type: text" of the Python error raised by `f`, or "" when none is raised.
template <class F> std::string error_of(F &&f) {
    try {
        f();
    } catch (nanobind::python_error &e) {
        return std::string(reinterpret_cast<PyTypeObject *>(e.type().ptr())->tp_name) + ": " +
               nanobind::str(e.value()).c_str();
    }
    return "";
}

} // namespace native_test
