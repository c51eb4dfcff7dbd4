// Python bindings of the linear-gap score functions and the prepared linear score classes.
#include "module/score_bindings.h"

#include "module/prepared_bindings.h"
#include "module/prepared_score_entries.h"
#include "module/score_entries.h"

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

#define TARNWICK_SCORES_RESULT "numpy.ndarray[dtype=int64, shape=(*)]"

template <class F> void def_pair(nb::module_ &m, const char *name, const char *sig, F f) {
    m.def(name, f, "query"_a.none(), "target"_a.none(), TARNWICK_SCORE_ARGUMENTS, nb::sig(sig));
}

template <class F> void def_list(nb::module_ &m, const char *name, const char *sig, F f) {
    m.def(name, f, "query"_a.none(), "targets"_a.none(), TARNWICK_SCORE_ARGUMENTS, nb::sig(sig));
}

} // namespace

void bind_smith_waterman_scores(nb::module_ &m) {
    def_pair(m, "smith_waterman_score", TARNWICK_SCORE_SIG("smith_waterman_score", "target", "int"),
             &smith_waterman_score);
    def_list(m, "smith_waterman_scores",
             TARNWICK_SCORE_SIG("smith_waterman_scores", "targets", TARNWICK_SCORES_RESULT),
             &smith_waterman_scores);
}

void bind_farrar_scores(nb::module_ &m) {
    def_pair(m, "smith_waterman_farrar_score",
             TARNWICK_SCORE_SIG("smith_waterman_farrar_score", "target", "int"),
             &smith_waterman_farrar_score);
    def_list(m, "smith_waterman_farrar_scores",
             TARNWICK_SCORE_SIG("smith_waterman_farrar_scores", "targets", TARNWICK_SCORES_RESULT),
             &smith_waterman_farrar_scores);
}

void bind_needleman_wunsch_scores(nb::module_ &m) {
    def_pair(m, "needleman_wunsch_score",
             TARNWICK_SCORE_SIG("needleman_wunsch_score", "target", "int"),
             &needleman_wunsch_score);
    def_list(m, "needleman_wunsch_scores",
             TARNWICK_SCORE_SIG("needleman_wunsch_scores", "targets", TARNWICK_SCORES_RESULT),
             &needleman_wunsch_scores);
}

void bind_smith_waterman_top_k(nb::module_ &m) {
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
    bind_prepared_farrar_score_class<PreparedScore>(m, &prepare_smith_waterman_farrar_score,
                                                    &smith_waterman_farrar_score_prepared);
}

void bind_prepared_score_batch(nb::module_ &m) {
    nb::class_<PreparedScoreBatch>(m, "_PreparedScoreBatch");
    def_list(m, "_prepare_smith_waterman_scores",
                      TARNWICK_SCORE_SIG("_prepare_smith_waterman_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_smith_waterman_scores_prepared", &smith_waterman_scores_prepared, "prepared"_a);
    def_list(m, "_prepare_smith_waterman_farrar_scores",
                      TARNWICK_SCORE_SIG("_prepare_smith_waterman_farrar_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_smith_waterman_farrar_scores_prepared", &smith_waterman_scores_prepared,
          "prepared"_a);
    def_list(m, "_prepare_needleman_wunsch_scores",
                      TARNWICK_SCORE_SIG("_prepare_needleman_wunsch_scores", "targets",
                                         "_PreparedScoreBatch"),
                      &prepare_score_batch);
    m.def("_needleman_wunsch_scores_prepared", &needleman_wunsch_scores_prepared, "prepared"_a);
}

} // namespace tarnwick
