// The per-module scorer registry and the resolution of a `scorer` argument.
#include "frame/scorer_registry.h"

#include <new>

#include "frame/arguments.h"
#include "frame/errors.h"

namespace nb = nanobind;

namespace tarnwick {

// An existing key only has its id overwritten and takes no second reference. A new key's reference
// is taken only after emplace succeeds, so a failed allocation (raised as MemoryError) leaves no
// extra reference.
void ScorerRegistry::insert(nb::handle fn, std::int32_t id) {
    auto found = ids_.find(fn.ptr());
    if (found != ids_.end()) {
        found->second = id;
        return;
    }
    try {
        ids_.emplace(fn.ptr(), id);
    } catch (const std::bad_alloc &) {
        raise_memory_error();
    }
    Py_INCREF(fn.ptr());
}

std::optional<std::int32_t> ScorerRegistry::lookup(nb::handle fn) const {
    auto found = ids_.find(fn.ptr());
    if (found == ids_.end())
        return std::nullopt;
    return found->second;
}

ScorerRegistry &scorer_registry() {
    // The registry is allocated on the heap and never deleted, so no destructor runs at process
    // exit.
    static ScorerRegistry *registry = new ScorerRegistry();
    return *registry;
}

void register_known_scorer(nb::module_ module, const char *name, std::int32_t id) {
    nb::object fn = module.attr(name);
    scorer_registry().insert(fn, id);
}

std::optional<std::int32_t> resolve_scorer(nb::handle scorer) {
    // Ints are checked first, so an int never reaches the registry lookup.
    if (PyLong_Check(scorer.ptr()))
        return cast_scorer_id(scorer);
    return scorer_registry().lookup(scorer);
}

} // namespace tarnwick
