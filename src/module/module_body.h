// The module body shared by the three backend modules.
#pragma once

#include <nanobind/nanobind.h>

#include "frame/backend.h"

namespace tarnwick {

void define_module(nanobind::module_ module, const char *docstring, const Backend &backend);

} // namespace tarnwick
