// Map from scoring-function objects to scorer ids, read by the all-pairs functions.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include <nanobind/nanobind.h>

namespace tarnwick {

// Keys are compared by identity and held by strong references, so a registered object
// stays alive and its address is never reused while the registry exists.
class ScorerRegistry {
  public:
    // Insert or overwrite; the entry keeps the one reference it took when first added.
    void insert(nanobind::handle fn, std::int32_t id);
    std::optional<std::int32_t> lookup(nanobind::handle fn) const;
    std::size_t size() const { return ids_.size(); }

  private:
    std::unordered_map<PyObject *, std::int32_t> ids_;
};

// The module's registry, created empty on first use and kept until the process ends
// (its references are never released: the interpreter may be gone by then).
ScorerRegistry &scorer_registry();

// ScorerRegistry[module.name] = id; a missing attribute raises the AttributeError.
void register_known_scorer(nanobind::module_ module, const char *name, std::int32_t id);

// An int (or int subclass) converts by value through cast_scorer_id; any other object is
// looked up in the registry. Empty when the object is neither.
std::optional<std::int32_t> resolve_scorer(nanobind::handle scorer);

} // namespace tarnwick
