// Evaluating a Python expression from a native test.
#pragma once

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

} // namespace native_test
