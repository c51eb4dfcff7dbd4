// The arguments that every scored function of the binding table takes after its two
// sequences, with its signature text; shared by every backend module's bindings.
#pragma once

#include <string>

#include <nanobind/nanobind.h>

namespace tarnwick {

// "def name(query: object, <second>: object, *, match_score: int = 2, ...) -> result".
inline std::string scored_signature(const char *name, const char *second,
                                    const std::string &result) {
    return std::string("def ") + name + "(query: object, " + second +
           ": object, *, match_score: int = 2, mismatch_score: int = -1, gap_score: int = -1, "
           "gap_open_score: object = None, gap_extend_score: object = None, width: object = "
           "None) -> " +
           result;
}

// Binds `f` as name(query, second, *, match_score=2, mismatch_score=-1, gap_score=-1,
// gap_open_score=None, gap_extend_score=None, width=None). Every object argument takes None
// (the entry decides what it means), so the signature text is given in full.
template <class F>
void def_scored(nanobind::module_ &m, const char *name, F f, const char *second,
                const std::string &result) {
    namespace nb = nanobind;
    using namespace nb::literals;
    const std::string signature = scored_signature(name, second, result);
    m.def(name, f, "query"_a.none(), nb::arg(second).none(), nb::kw_only(), "match_score"_a = 2,
          "mismatch_score"_a = -1, "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
          "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none(),
          nb::sig(signature.c_str()));
}

} // namespace tarnwick
