// Python bindings of the linear-gap score functions and the prepared linear score classes.
#include "module/score_bindings.h"

#include "module/prepared_score_entries.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

// The arguments after the two sequences, keyword-only; every object argument takes None (the
// entry decides what it means), so the signature texts are given in full.
#define TARNWICK_SCORE_ARGUMENTS                                                                   \
    nb::kw_only(), "match_score"_a = 2, "mismatch_score"_a = -1, "gap_score"_a = -1,               \
        "gap_open_score"_a.none() = nb::none(), "gap_extend_score"_a.none() = nb::none(),          \
        "width"_a.none() = nb::none()
#define TARNWICK_SCORE_SIG(name, second, result)                                                   \
    "def " name "(query: object, " second ": object, *, match_score: int = 2, "                    \
    "mismatch_score: int = -1, gap_score: int = -1, gap_open_score: object = None, "               \
    "gap_extend_score: object = None, width: object = None) -> " result

template <class F> void def_batch_prepare(nb::module_ &m, const char *name, const char *sig, F f) {
    m.def(name, f, "query"_a.none(), "targets"_a.none(), TARNWICK_SCORE_ARGUMENTS, nb::sig(sig));
}

} // namespace

void bind_prepared_farrar_score(nb::module_ &m) {
    nb::class_<PreparedScore>(m, "_PreparedSmithWatermanFarrarScore");
    m.def("_prepare_smith_waterman_farrar_score", &prepare_smith_waterman_farrar_score,
          "query"_a.none(), "target"_a.none(), TARNWICK_SCORE_ARGUMENTS,
          nb::sig(TARNWICK_SCORE_SIG("_prepare_smith_waterman_farrar_score", "target",
                                     "_PreparedSmithWatermanFarrarScore")));
    m.def("_smith_waterman_farrar_score_prepared", &smith_waterman_farrar_score_prepared,
          "prepared"_a);
}

void bind_prepared_score_batch(nb::module_ &m) {
    nb::class_<PreparedScoreBatch>(m, "_PreparedScoreBatch");
    def_batch_prepare(m, "_prepare_smith_waterman_scores",
                      TARNWICK_SCORE_SIG("_prepare_smith_waterman_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_smith_waterman_scores_prepared", &smith_waterman_scores_prepared, "prepared"_a);
    def_batch_prepare(m, "_prepare_smith_waterman_farrar_scores",
                      TARNWICK_SCORE_SIG("_prepare_smith_waterman_farrar_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_smith_waterman_farrar_scores_prepared", &smith_waterman_scores_prepared,
          "prepared"_a);
    def_batch_prepare(m, "_prepare_needleman_wunsch_scores",
                      TARNWICK_SCORE_SIG("_prepare_needleman_wunsch_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_needleman_wunsch_scores_prepared", &needleman_wunsch_scores_prepared, "prepared"_a);
}

} // namespace tarnwick
