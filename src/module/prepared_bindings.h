// Binding of the prepared one-pair score classes and their functions, shared by every backend
// module: each binds its own native types under the same Python names and signatures.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

#define TARNWICK_PREPARE_SIG(name, result)                                                        \
    "def " name "(query: object, target: object, *, match_score: int = 2, "                       \
    "mismatch_score: int = -1, gap_score: int = -1, gap_open_score: object = None, "              \
    "gap_extend_score: object = None, width: object = None) -> " result

template <class Fn>
void def_prepare_pair(nanobind::module_ &m, const char *name, Fn fn, const char *signature) {
    namespace nb = nanobind;
    using namespace nb::literals;
    m.def(name, fn, "query"_a.none(), "target"_a.none(), nb::kw_only(), "match_score"_a = 2,
          "mismatch_score"_a = -1, "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
          "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none(),
          nb::sig(signature));
}

// _PreparedSmithWatermanFarrarScore, _prepare_smith_waterman_farrar_score,
// _smith_waterman_farrar_score_prepared.
template <class Prepared, class Prepare, class Evaluate>
void bind_prepared_farrar_score_class(nanobind::module_ &m, Prepare prepare, Evaluate evaluate) {
    using namespace nanobind::literals;
    nanobind::class_<Prepared>(m, "_PreparedSmithWatermanFarrarScore");
    def_prepare_pair(m, "_prepare_smith_waterman_farrar_score", prepare,
                     TARNWICK_PREPARE_SIG("_prepare_smith_waterman_farrar_score",
                                          "_PreparedSmithWatermanFarrarScore"));
    m.def("_smith_waterman_farrar_score_prepared", evaluate, "prepared"_a);
}

// _PreparedAffineScore with its three prepare and three evaluate functions; the two local
// prepare functions share one body, and so do the two local evaluate functions.
template <class Prepared, class PrepareLocal, class PrepareGlobal, class EvaluateLocal,
          class EvaluateGlobal>
void bind_prepared_affine_score_class(nanobind::module_ &m, PrepareLocal prepare_local,
                                      PrepareGlobal prepare_global, EvaluateLocal evaluate_local,
                                      EvaluateGlobal evaluate_global) {
    namespace nb = nanobind;
    using namespace nb::literals;
    nb::class_<Prepared>(m, "_PreparedAffineScore");
    const auto bind = [&m](const char *prepare_name, auto prepare, const char *signature,
                           const char *evaluate_name, auto evaluate) {
        def_prepare_pair(m, prepare_name, prepare, signature);
        m.def(evaluate_name, evaluate, "prepared"_a);
    };
    bind("_prepare_smith_waterman_affine_score", prepare_local,
         TARNWICK_PREPARE_SIG("_prepare_smith_waterman_affine_score", "_PreparedAffineScore"),
         "_smith_waterman_affine_score_prepared", evaluate_local);
    bind("_prepare_smith_waterman_affine_farrar_score", prepare_local,
         TARNWICK_PREPARE_SIG("_prepare_smith_waterman_affine_farrar_score",
                              "_PreparedAffineScore"),
         "_smith_waterman_affine_farrar_score_prepared", evaluate_local);
    bind("_prepare_needleman_wunsch_affine_score", prepare_global,
         TARNWICK_PREPARE_SIG("_prepare_needleman_wunsch_affine_score", "_PreparedAffineScore"),
         "_needleman_wunsch_affine_score_prepared", evaluate_global);
}

} // namespace tarnwick
