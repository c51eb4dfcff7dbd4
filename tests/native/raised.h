// The Python exception a native call raises, as "Type: text".
#pragma once

#include <string>
#include <typeinfo>

#include <nanobind/nanobind.h>

namespace native_test {

// "Type: text" of the Python exception `f` raises ("std::bad_cast" for the native cast
// failure that the binding layer reports as RuntimeError), or "" when it returns.
template <class F> std::string raised(F &&f) {
    try {
        f();
    } catch (nanobind::python_error &e) {
        const char *type = reinterpret_cast<PyTypeObject *>(e.type().ptr())->tp_name;
        return std::string(type) + ": " + nanobind::str(e.value()).c_str();
    } catch (const std::bad_cast &) {
        return "std::bad_cast";
    }
    return "";
}

} // namespace native_test
