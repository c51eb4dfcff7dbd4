// Entry point of the portable 64-bit SWAR backend module.
#include "module/module_body.h"

NB_MODULE(_swar, m) {
    using namespace tarnwick;
    define_module(m, "64-bit SWAR Farrar alignment backend.", Backend{BackendId::Swar, true});
}
