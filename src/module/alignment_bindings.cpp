// Python bindings of the alignment result classes, the prepared affine CIGAR class and the
// path, CIGAR and digest functions.
#include "module/alignment_bindings.h"

#include <string>

#include <nanobind/stl/string.h>

#include "cigar/prepared_affine_cigar.h"
#include "module/alignment_entries.h"

namespace nb = nanobind;
using namespace nb::literals;

namespace tarnwick {

namespace {

using profile_traceback::PreparedAffineCigar;

// Each class's module-qualified name, as nanobind renders a bound type in a signature.
std::string qualified(const nb::module_ &m, const char *name) {
    return nb::cast<std::string>(m.attr("__name__")) + "." + name;
}

int result_traverse(PyObject *self, visitproc visit, void *arg) {
    Py_VISIT(Py_TYPE(self));
    if (!nb::inst_ready(self))
        return 0;
    const AlignmentResult *result = nb::inst_ptr<AlignmentResult>(self);
    Py_VISIT(result->aligned_query.ptr());
    Py_VISIT(result->aligned_target.ptr());
    return 0;
}

int result_clear(PyObject *self) {
    AlignmentResult *result = nb::inst_ptr<AlignmentResult>(self);
    result->aligned_query.reset();
    result->aligned_target.reset();
    return 0;
}

PyType_Slot result_slots[] = {{Py_tp_traverse, reinterpret_cast<void *>(result_traverse)},
                              {Py_tp_clear, reinterpret_cast<void *>(result_clear)},
                              {0, nullptr}};

std::string ranges(std::int64_t score, std::uint64_t qs, std::uint64_t qe, std::uint64_t ts,
                   std::uint64_t te) {
    return "(score=" + std::to_string(score) + ", query=[" + std::to_string(qs) + ", " +
           std::to_string(qe) + "), target=[" + std::to_string(ts) + ", " + std::to_string(te) +
           ")";
}

// The signature text of a pair function: query and target positional, the rest keyword-only.
std::string pair_signature(const char *name, const std::string &result) {
    return std::string("def ") + name +
           "(query: object, target: object, *, match_score: int = 2, mismatch_score: int = -1, "
           "gap_score: int = -1, gap_open_score: object = None, gap_extend_score: object = "
           "None, width: object = None) -> " +
           result;
}

template <class F>
void def_pair(nb::module_ &m, const char *name, F *entry, const std::string &result) {
    const std::string signature = pair_signature(name, result);
    m.def(name, entry, "query"_a.none(), "target"_a.none(), nb::kw_only(), "match_score"_a = 2,
          "mismatch_score"_a = -1, "gap_score"_a = -1, "gap_open_score"_a.none() = nb::none(),
          "gap_extend_score"_a.none() = nb::none(), "width"_a.none() = nb::none(),
          nb::sig(signature.c_str()));
}

template <class F>
void def_prepared(nb::module_ &m, const char *name, F *evaluate) {
    const std::string signature = std::string("def ") + name + "(prepared: " +
                                  qualified(m, "_PreparedAffineCigar") + ") -> str";
    m.def(name, evaluate, "prepared"_a, nb::sig(signature.c_str()));
}

} // namespace

void bind_alignment_classes(nb::module_ &m) {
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
            return "AlignmentResult" +
                   ranges(r.score, r.query_start, r.query_end, r.target_start, r.target_end) +
                   ", operations='" + r.operations + "')";
        });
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
    nb::class_<PreparedAffineCigar>(m, "_PreparedAffineCigar");
}

void bind_local_alignment_paths(nb::module_ &m) {
    def_pair(m, "smith_waterman_path", &smith_waterman_path, qualified(m, "AlignmentResult"));
    def_pair(m, "smith_waterman_path_info", &smith_waterman_path_info,
             qualified(m, "AlignmentPath"));
    def_pair(m, "smith_waterman_cigar", &smith_waterman_cigar, "str");
    def_pair(m, "_smith_waterman_cigar_digest", &smith_waterman_cigar_digest, "int");
}

void bind_local_checkpointed_cigar(nb::module_ &m) {
    def_pair(m, "_smith_waterman_affine_checkpointed_cigar",
             &smith_waterman_affine_checkpointed_cigar, "str");
}

void bind_local_prepared_cigar(nb::module_ &m) {
    def_pair(m, "_prepare_smith_waterman_affine_cigar", &prepare_smith_waterman_affine_cigar,
             qualified(m, "_PreparedAffineCigar"));
    def_prepared(m, "_smith_waterman_affine_cigar_prepared",
                 &profile_traceback::sw_affine_cigar_prepared);
}

void bind_local_trace_cigar(nb::module_ &m) {
    def_pair(m, "smith_waterman_trace_cigar", &smith_waterman_cigar, "str");
}

void bind_local_trade_cigar(nb::module_ &m) {
    def_pair(m, "smith_waterman_trade_cigar", &smith_waterman_trade_cigar, "str");
}

void bind_global_alignment_paths(nb::module_ &m) {
    def_pair(m, "needleman_wunsch_path", &needleman_wunsch_path, qualified(m, "AlignmentResult"));
    def_pair(m, "needleman_wunsch_path_info", &needleman_wunsch_path_info,
             qualified(m, "AlignmentPath"));
    def_pair(m, "needleman_wunsch_cigar", &needleman_wunsch_cigar, "str");
    def_pair(m, "_needleman_wunsch_cigar_digest", &needleman_wunsch_cigar_digest, "int");
}

void bind_global_checkpointed_cigar(nb::module_ &m) {
    def_pair(m, "_needleman_wunsch_affine_checkpointed_cigar",
             &needleman_wunsch_affine_checkpointed_cigar, "str");
}

void bind_global_prepared_cigar(nb::module_ &m) {
    def_pair(m, "_prepare_needleman_wunsch_affine_cigar", &prepare_needleman_wunsch_affine_cigar,
             qualified(m, "_PreparedAffineCigar"));
    def_prepared(m, "_needleman_wunsch_affine_cigar_prepared",
                 &profile_traceback::nw_affine_cigar_prepared);
}

void bind_global_trace_cigars(nb::module_ &m) {
    def_pair(m, "needleman_wunsch_trace_cigar", &needleman_wunsch_cigar, "str");
    def_pair(m, "needleman_wunsch_trade_cigar", &needleman_wunsch_cigar, "str");
}

} // namespace tarnwick
