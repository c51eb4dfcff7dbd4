// Python bindings of the alignment result classes, the prepared affine CIGAR class and the
// functions of each alignment kind: scores, paths, CIGARs and digests.
#include "module/alignment_bindings.h"

#include <string>

#include <nanobind/stl/string.h>

#include "cigar/prepared_affine_cigar.h"
#include "module/alignment_entries.h"
#include "module/score_arguments.h"
#include "module/score_entries.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

using profile_traceback::PreparedAffineCigar;

// Each class's module-qualified name, as nanobind renders a bound type in a signature.
std::string qualified(const nb::module_ &m, const char *name) {
    // Joins the module's __name__ and the class name with a dot, e.g. module pkg and
    // AlignmentResult give pkg.AlignmentResult.
    return nb::cast<std::string>(m.attr("__name__")) + "." + name;
}

// Garbage-collector traverse slot: visits the heap type, then the two Python objects the result
// holds, so cycles through them can be found; an instance not yet ready has no valid fields, so
// only its type is visited.
int result_traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(Py_TYPE(self));
    if (!nb::inst_ready(self))
        return 0;
    const AlignmentResult *result = nb::inst_ptr<AlignmentResult>(self);
    Py_VISIT(result->aligned_query.ptr());
    Py_VISIT(result->aligned_target.ptr());
    return 0;
}

// Garbage-collector clear slot: resetting the two held objects drops the result's references and
// breaks any cycle through it.
int result_clear(PyObject *self) {
    AlignmentResult *result = nb::inst_ptr<AlignmentResult>(self);
    result->aligned_query.reset();
    result->aligned_target.reset();
    return 0;
}

// The slot list handed to nanobind; the zero entry ends it, as the type-slot API requires.
PyType_Slot result_slots[] = {{Py_tp_traverse, reinterpret_cast<void *>(result_traverse)},
                              {Py_tp_clear, reinterpret_cast<void *>(result_clear)},
                              {0, nullptr}};

// Shared middle of both reprs, with half-open ranges and no closing parenthesis, which the caller
// adds: score 5, query 0..3, target 2..5 give (score=5, query=[0, 3), target=[2, 5).
std::string ranges(std::int64_t score, std::uint64_t qs, std::uint64_t qe, std::uint64_t ts,
                   std::uint64_t te) {
    return "(score=" + std::to_string(score) + ", query=[" + std::to_string(qs) + ", " +
           std::to_string(qe) + "), target=[" + std::to_string(ts) + ", " + std::to_string(te) +
           ")";
}

// Binds an evaluator of a prepared CIGAR record with a signature that names the record class by
// its module-qualified name.
template <class F> void def_prepared(nb::module_ &m, const char *name, F *evaluate) {
    const std::string signature = std::string("def ") + name +
                                  "(prepared: " + qualified(m, "_PreparedAffineCigar") + ") -> str";
    m.def(name, evaluate, "prepared"_a, nb::sig(signature.c_str()));
}

} // namespace

void bind_alignment_classes(nb::module_ &m) {
    // The extra slots give AlignmentResult garbage-collector support for its held query and target
    // objects; every field is read-only from Python.
    nb::class_<AlignmentResult>(m, "AlignmentResult", nb::type_slots(result_slots))
        .def_ro("score", &AlignmentResult::score)
        .def_ro("query_start", &AlignmentResult::query_start)
        .def_ro("query_end", &AlignmentResult::query_end)
        .def_ro("target_start", &AlignmentResult::target_start)
        .def_ro("target_end", &AlignmentResult::target_end)
        .def_prop_ro("aligned_query",
                     [](const AlignmentResult &r) { return nb::borrow(r.aligned_query); })
        .def_prop_ro("aligned_target",
                     [](const AlignmentResult &r) { return nb::borrow(r.aligned_target); })
        .def_ro("operations", &AlignmentResult::operations)
        .def("__repr__", [](const AlignmentResult &r) {
            // E.g. AlignmentResult(score=5, query=[0, 3), target=[2, 5), operations='===').
            return "AlignmentResult" +
                   ranges(r.score, r.query_start, r.query_end, r.target_start, r.target_end) +
                   ", operations='" + r.operations + "')";
        });
    // Plain record class without collector slots; its repr shows the CIGAR where AlignmentResult
    // shows the operations.
    nb::class_<AlignmentPath>(m, "AlignmentPath")
        .def_ro("score", &AlignmentPath::score)
        .def_ro("query_start", &AlignmentPath::query_start)
        .def_ro("query_end", &AlignmentPath::query_end)
        .def_ro("target_start", &AlignmentPath::target_start)
        .def_ro("target_end", &AlignmentPath::target_end)
        .def_ro("operations", &AlignmentPath::operations)
        .def_ro("cigar", &AlignmentPath::cigar)
        .def_ro("matches", &AlignmentPath::matches)
        .def_ro("mismatches", &AlignmentPath::mismatches)
        .def_ro("insertions", &AlignmentPath::insertions)
        .def_ro("deletions", &AlignmentPath::deletions)
        .def_ro("aligned_length", &AlignmentPath::aligned_length)
        .def("__repr__", [](const AlignmentPath &p) {
            return "AlignmentPath" +
                   ranges(p.score, p.query_start, p.query_end, p.target_start, p.target_end) +
                   ", cigar='" + p.cigar + "')";
        });
    // Bound without constructor or methods: only the preparers create it and only the prepared
    // evaluators read it.
    nb::class_<PreparedAffineCigar>(m, "_PreparedAffineCigar");
}

namespace {

// The functions of one alignment kind in the order of the binding table, each row naming the
// local and the global function of one entry.
template <AlignmentKind kind> void bind_functions_of(nb::module_ &m) {
    // Picks the local or the global name by the template's kind, so one body binds both families.
    const auto named = [](const char *local, const char *global) {
        return kind == AlignmentKind::Local ? local : global;
    };
    // Each call gives the Python name, the entry, the name used for the second argument and the
    // return-type text for the signature.
    def_scored(m, named("smith_waterman_score", "needleman_wunsch_score"), &alignment_score<kind>,
               "target", "int");
    def_scored(m, named("smith_waterman_scores", "needleman_wunsch_scores"),
               &alignment_scores<kind>, "targets", "numpy.ndarray[dtype=int64, shape=(*)]");
    def_scored(m, named("smith_waterman_path", "needleman_wunsch_path"), &alignment_path<kind>,
               "target", qualified(m, "AlignmentResult"));
    def_scored(m, named("smith_waterman_path_info", "needleman_wunsch_path_info"),
               &alignment_path_info<kind>, "target", qualified(m, "AlignmentPath"));
    def_scored(m, named("smith_waterman_cigar", "needleman_wunsch_cigar"), &alignment_cigar<kind>,
               "target", "str");
    def_scored(m, named("_smith_waterman_cigar_digest", "_needleman_wunsch_cigar_digest"),
               &alignment_cigar_digest<kind>, "target", "int");
    def_scored(m,
               named("_smith_waterman_affine_checkpointed_cigar",
                     "_needleman_wunsch_affine_checkpointed_cigar"),
               &affine_checkpointed_cigar<kind>, "target", "str");
    def_scored(
        m, named("_prepare_smith_waterman_affine_cigar", "_prepare_needleman_wunsch_affine_cigar"),
        &prepare_affine_cigar<kind>, "target", qualified(m, "_PreparedAffineCigar"));
    // The prepared evaluator is chosen by kind like the names; it takes a prepared record as its
    // only argument.
    def_prepared(
        m,
        named("_smith_waterman_affine_cigar_prepared", "_needleman_wunsch_affine_cigar_prepared"),
        kind == AlignmentKind::Local ? &profile_traceback::sw_affine_cigar_prepared
                                     : &profile_traceback::nw_affine_cigar_prepared);
    // trace_cigar binds the same entry as cigar, so both names give the same CIGAR.
    def_scored(m, named("smith_waterman_trace_cigar", "needleman_wunsch_trace_cigar"),
               &alignment_cigar<kind>, "target", "str");
    // The trade entry differs only for local alignment; for global it routes like cigar.
    def_scored(m, named("smith_waterman_trade_cigar", "needleman_wunsch_trade_cigar"),
               &trade_cigar<kind>, "target", "str");
}

} // namespace

// Maps the runtime kind onto a template instantiation; any kind other than Local binds the global
// family.
void bind_alignment_functions(nb::module_ &m, AlignmentKind kind) {
    if (kind == AlignmentKind::Local)
        bind_functions_of<AlignmentKind::Local>(m);
    else
        bind_functions_of<AlignmentKind::Global>(m);
}

} // namespace tarnwick
