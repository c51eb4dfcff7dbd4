// Python bindings of the score functions and the prepared score classes that are not one per
// alignment kind.
#include "module/score_bindings.h"

#include <nanobind/ndarray.h>

#include "module/prepared_affine_score.h"
#include "module/prepared_bindings.h"
#include "module/prepared_score_entries.h"
#include "module/score_arguments.h"
#include "module/score_entries.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// Short names for the kind template arguments in the bindings below.
constexpr AlignmentKind local = AlignmentKind::Local, global = AlignmentKind::Global;

// One prepare function of a batch class and the evaluation that follows it in the table.
template <class Prepare, class Evaluate>
void def_batch_pair(nb::module_ &m, const char *prepare_name, Prepare prepare, const char *result,
                    const char *evaluate_name, Evaluate evaluate) {
    // The second parameter is named "targets", and `result` is only the return annotation text of
    // the signature.
    def_scored(m, prepare_name, prepare, "targets", result);
    // Each evaluate function takes the prepared object alone, as the argument named prepared.
    m.def(evaluate_name, evaluate, "prepared"_a);
}

} // namespace

void bind_farrar_scores(nb::module_ &m) {
    // farrar = true makes alignment_score use farrar_score_route, so the local striped kernels run
    // whatever the gap signs.
    def_scored(m, "smith_waterman_farrar_score", &alignment_score<local, true>, "target", "int");
    def_scored(m, "smith_waterman_farrar_scores", &alignment_scores<local, true>, "targets",
               "numpy.ndarray[dtype=int64, shape=(*)]");
}

void bind_smith_waterman_top_k(nb::module_ &m) {
    // Bound by hand rather than through def_scored, because k sits between targets and
    // match_score, which def_scored's fixed argument list has no place for; k defaults to 5.
    m.def("smith_waterman_top_k", &smith_waterman_top_k, "query"_a.none(), "targets"_a.none(),
          nb::kw_only(), "k"_a = 5, "match_score"_a = 2, "mismatch_score"_a = -1,
          "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
          "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none(),
          nb::sig("def smith_waterman_top_k(query: object, targets: object, *, k: int = 5, "
                  "match_score: int = 2, mismatch_score: int = -1, gap_score: int = -1, "
                  "gap_open_score: object = None, gap_extend_score: object = None, "
                  "width: object = None) -> list"));
}

void bind_prepared_farrar_score(nb::module_ &m) {
    // PreparedScore is the C++ type behind the Python class _PreparedSmithWatermanFarrarScore.
    bind_prepared_farrar_score_class<PreparedScore>(m, &prepare_smith_waterman_farrar_score,
                                                    &smith_waterman_farrar_score_prepared);
}

void bind_prepared_affine_score(nb::module_ &m) {
    // The two local instantiations are each bound twice by the helper, once under the plain name
    // and once under the Farrar name.
    bind_prepared_affine_score_class<PreparedAffineScore>(
        m, &prepare_affine_score<local>, &prepare_affine_score<global>,
        &affine_score_prepared<local>, &affine_score_prepared<global>);
}

// The local and the Farrar prepare functions share one body, and so do their evaluations.
void bind_prepared_score_batch(nb::module_ &m) {
    // Registering the type lets prepare results go to Python and come back as the `prepared`
    // argument of the evaluate functions.
    nb::class_<PreparedScoreBatch>(m, "_PreparedScoreBatch");
    def_batch_pair(m, "_prepare_smith_waterman_scores", &prepare_score_batch, "_PreparedScoreBatch",
                   "_smith_waterman_scores_prepared", &smith_waterman_scores_prepared);
    // The Farrar pair reuses the plain local prepare and evaluate bodies, so both name pairs give
    // the same scores.
    def_batch_pair(m, "_prepare_smith_waterman_farrar_scores", &prepare_score_batch,
                   "_PreparedScoreBatch", "_smith_waterman_farrar_scores_prepared",
                   &smith_waterman_scores_prepared);
    // The global evaluation runs on the same _PreparedScoreBatch type as the local one.
    def_batch_pair(m, "_prepare_needleman_wunsch_scores", &prepare_score_batch,
                   "_PreparedScoreBatch", "_needleman_wunsch_scores_prepared",
                   &needleman_wunsch_scores_prepared);
}

void bind_prepared_affine_score_batch(nb::module_ &m) {
    nb::class_<PreparedAffineScoreBatch>(m, "_PreparedAffineScoreBatch");
    def_batch_pair(m, "_prepare_smith_waterman_affine_scores", &prepare_affine_scores<local>,
                   "_PreparedAffineScoreBatch", "_smith_waterman_affine_scores_prepared",
                   &affine_scores_prepared<local>);
    // As above, the affine Farrar names are bound to the local affine bodies.
    def_batch_pair(m, "_prepare_smith_waterman_affine_farrar_scores", &prepare_affine_scores<local>,
                   "_PreparedAffineScoreBatch", "_smith_waterman_affine_farrar_scores_prepared",
                   &affine_scores_prepared<local>);
    // Global prepare and evaluate use the global instantiations; the class is shared with the
    // local pairs.
    def_batch_pair(m, "_prepare_needleman_wunsch_affine_scores", &prepare_affine_scores<global>,
                   "_PreparedAffineScoreBatch", "_needleman_wunsch_affine_scores_prepared",
                   &affine_scores_prepared<global>);
}

} // namespace tarnwick
