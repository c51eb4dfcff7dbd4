// Binding of the prepared one-pair score classes and their functions, shared by every backend
// module: each binds its own native types under the same Python names and signatures.
#pragma once

#include <nanobind/nanobind.h>

#include "module/score_arguments.h"

namespace tarnwick {

// _PreparedSmithWatermanFarrarScore, _prepare_smith_waterman_farrar_score,
// _smith_waterman_farrar_score_prepared.
template <class Prepared, class Prepare, class Evaluate>
void bind_prepared_farrar_score_class(nanobind::module_ &m, Prepare prepare, Evaluate evaluate) {
    using namespace nanobind::literals;
    nanobind::class_<Prepared>(m, "_PreparedSmithWatermanFarrarScore");
    def_scored(m, "_prepare_smith_waterman_farrar_score", prepare, "target",
               "_PreparedSmithWatermanFarrarScore");
    m.def("_smith_waterman_farrar_score_prepared", evaluate, "prepared"_a);
}

// _PreparedAffineScore with its three prepare and three evaluate functions; the two local
// prepare functions share one body, and so do the two local evaluate functions.
template <class Prepared, class PrepareLocal, class PrepareGlobal, class EvaluateLocal,
          class EvaluateGlobal>
void bind_prepared_affine_score_class(nanobind::module_ &m, PrepareLocal prepare_local,
                                      PrepareGlobal prepare_global, EvaluateLocal evaluate_local,
                                      EvaluateGlobal evaluate_global) {
    using namespace nanobind::literals;
    nanobind::class_<Prepared>(m, "_PreparedAffineScore");
    const auto bind = [&m](const char *prepare_name, auto prepare, const char *evaluate_name,
                           auto evaluate) {
        def_scored(m, prepare_name, prepare, "target", "_PreparedAffineScore");
        m.def(evaluate_name, evaluate, "prepared"_a);
    };
    bind("_prepare_smith_waterman_affine_score", prepare_local,
         "_smith_waterman_affine_score_prepared", evaluate_local);
    bind("_prepare_smith_waterman_affine_farrar_score", prepare_local,
         "_smith_waterman_affine_farrar_score_prepared", evaluate_local);
    bind("_prepare_needleman_wunsch_affine_score", prepare_global,
         "_needleman_wunsch_affine_score_prepared", evaluate_global);
}

} // namespace tarnwick
