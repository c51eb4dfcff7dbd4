// Module body of the backend modules: docstring, then the binding table in order.
#include "frame/module_body.h"

namespace nb = nanobind;

namespace tarnwick {

void define_module(nb::module_ module, const char *docstring, const Backend &backend) {
    set_active_backend(backend);
    nb::object doc = docstring ? nb::object(nb::str(docstring)) : nb::object(nb::none());
    module.attr("__doc__") = doc;
}

} // namespace tarnwick
