// The module body shared by the three backend modules.
#pragma once

#include <nanobind/nanobind.h>

#include "frame/backend.h"

namespace tarnwick {

// Binding groups a backend module brings itself, at the places of the shared ones: _swar's
// prepared score classes are native types of its own. Null members bind the shared groups.
struct ModuleBindings {
    void (*prepared_farrar_score)(nanobind::module_ &m) = nullptr;
    void (*prepared_affine_score)(nanobind::module_ &m) = nullptr;
};

void define_module(nanobind::module_ module, const char *docstring, const Backend &backend,
                   const ModuleBindings &bindings = {});

} // namespace tarnwick
