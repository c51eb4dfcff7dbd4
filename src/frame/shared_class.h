// Classes shared by the backend modules: one Python class per native type.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// Backend modules that wrap the same native type share the one Python class created by
// the first module imported; the binding library would only warn and add nothing to a
// later module. When `T` is already registered this puts that class on `module` under
// `name` and returns true, and the caller skips its own class definition.
template <class T> bool adopt_registered_class(nanobind::module_ &module, const char *name) {
    nanobind::handle existing = nanobind::type<T>();
    if (!existing.is_valid())
        return false;
    module.attr(name) = existing;
    return true;
}

} // namespace tarnwick
