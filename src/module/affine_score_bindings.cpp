// Python bindings of the prepared affine score classes and their functions.
#include "module/affine_score_bindings.h"

#include <nanobind/ndarray.h>

#include "module/prepared_affine_score.h"
#include "module/prepared_bindings.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// Python signature text of the shared arguments, spliced by string-literal concatenation, so
// `second` must be a literal; its defaults must stay equal to the ones def_prepare binds, since
// nb::sig shows this text in place of the generated one.
#define TARNWICK_SCORE_ARGS(second)                                                             \
    "(query: object, " second ": object, *, match_score: int = 2, mismatch_score: int = -1, "   \
    "gap_score: int = -1, gap_open_score: object = None, gap_extend_score: object = None, "    \
    "width: object = None)"

// Binds a preparer with query and the named second argument positional and accepting None, and
// every score argument keyword-only.
template <class Fn> void def_prepare(nb::module_ &m, const char *name, Fn fn, const char *second,
                                     const char *signature) {
    // The three optional arguments default to None and also accept None passed explicitly.
    m.def(name, fn, "query"_a.none(), nb::arg(second).none(), nb::kw_only(),
          "match_score"_a = 2, "mismatch_score"_a = -1, "gap_score"_a = -1,
          "gap_open_score"_a.none() = nb::none(), "gap_extend_score"_a.none() = nb::none(),
          "width"_a.none() = nb::none(), nb::sig(signature));
}

} // namespace

void bind_prepared_affine_score(nb::module_ &m) {
    // Hands the local and global preparers and evaluators to the shared class binder from
    // prepared_bindings.h.
    bind_prepared_affine_score_class<PreparedAffineScore>(
        m, &prepare_smith_waterman_affine_score, &prepare_needleman_wunsch_affine_score,
        &smith_waterman_affine_score_prepared, &needleman_wunsch_affine_score_prepared);
}

void bind_prepared_affine_score_batch(nb::module_ &m) {
    // No constructor is bound: Python gets a batch only from a preparer and passes it back to an
    // evaluator.
    nb::class_<PreparedAffineScoreBatch>(m, "_PreparedAffineScoreBatch");
    def_prepare(m, "_prepare_smith_waterman_affine_scores", &prepare_smith_waterman_affine_scores,
                "targets",
                "def _prepare_smith_waterman_affine_scores" TARNWICK_SCORE_ARGS("targets")
                " -> _PreparedAffineScoreBatch");
    m.def("_smith_waterman_affine_scores_prepared", &smith_waterman_affine_scores_prepared,
          "prepared"_a);
    // The farrar-named pair binds the same preparer and evaluator as the plain local pair, so both
    // names give the same scores.
    def_prepare(m, "_prepare_smith_waterman_affine_farrar_scores",
                &prepare_smith_waterman_affine_scores, "targets",
                "def _prepare_smith_waterman_affine_farrar_scores" TARNWICK_SCORE_ARGS("targets")
                " -> _PreparedAffineScoreBatch");
    m.def("_smith_waterman_affine_farrar_scores_prepared", &smith_waterman_affine_scores_prepared,
          "prepared"_a);
    def_prepare(m, "_prepare_needleman_wunsch_affine_scores",
                &prepare_needleman_wunsch_affine_scores, "targets",
                "def _prepare_needleman_wunsch_affine_scores" TARNWICK_SCORE_ARGS("targets")
                " -> _PreparedAffineScoreBatch");
    m.def("_needleman_wunsch_affine_scores_prepared", &needleman_wunsch_affine_scores_prepared,
          "prepared"_a);
}

} // namespace tarnwick
