// What the three all-pairs functions do on the calling thread before any row runs: the input
// snapshots, the scorer and length checks and the progress object.
#include <cstdarg>

#include "frame/errors.h"
#include "many_target/cdist.h"

namespace nb = nanobind;

namespace tarnwick::cdist_detail {

// PyErr_FormatV sets the Python error, and raise_pending_error throws it, so this never returns.
// Callers cast every size to std::size_t because the texts use %zu.
void raise_format(PyObject *type, const char *format, ...) {
    va_list args;
    va_start(args, format);
    PyErr_FormatV(type, format, args);
    va_end(args);
    raise_pending_error();
}

// Ids 0 to 11 pass, so 12 or -1 raises RuntimeError with that id.
void check_scorer_id(std::int32_t scorer) {
    if (scorer < 0 || scorer > 11)
        raise_format(PyExc_RuntimeError, "cdist: unexpected double-valued scorer (%d)", scorer);
}

void snapshot_inputs(nb::handle queries, nb::handle targets, bool symmetric,
                     SequenceSnapshot &query_snapshot, SequenceSnapshot &target_snapshot,
                     const char *query_text, const char *target_text) {
    // The conversion's error, when there is one, becomes the cause.
    if (!snapshot(queries.ptr(), query_snapshot))
        raise_from_pending(PyExc_NotImplementedError, query_text);
    // A symmetric call leaves target_snapshot untouched, and the checks that follow read the
    // queries in place of the targets.
    if (!symmetric && !snapshot(targets.ptr(), target_snapshot))
        raise_from_pending(PyExc_NotImplementedError, target_text);
}

void check_simd_cap(const SequenceSnapshot &elements, const char *format) {
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements.lengths[i] > cdist_simd_cap)
            raise_format(PyExc_NotImplementedError, format, i,
                         static_cast<std::size_t>(elements.lengths[i]),
                         static_cast<std::size_t>(cdist_simd_cap));
}

void check_hamming_lengths(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                           bool symmetric, const char *query_format, const char *target_format) {
    const std::uint64_t nq = queries.size();
    // When symmetric, nt is 0, so only the queries are checked.
    const std::uint64_t nt = symmetric ? 0 : targets.size();
    if (nq == 0 && nt == 0)
        return;
    // With no queries but target lengths {3, 3, 4}, the reference is 3 and target 2 fails. The
    // target loop starts at 0, since the reference may come from the queries.
    const std::uint64_t reference = nq > 0 ? queries.lengths[0] : targets.lengths[0];
    for (std::uint64_t i = 1; i < nq; ++i)
        if (queries.lengths[i] != reference)
            raise_format(PyExc_ValueError, query_format, static_cast<std::size_t>(reference),
                         static_cast<std::size_t>(i), static_cast<std::size_t>(queries.lengths[i]));
    for (std::uint64_t j = 0; j < nt; ++j)
        if (targets.lengths[j] != reference)
            raise_format(PyExc_ValueError, target_format, static_cast<std::size_t>(reference),
                         static_cast<std::size_t>(j), static_cast<std::size_t>(targets.lengths[j]));
}

void check_lengths(const SequenceSnapshot &queries, const SequenceSnapshot &targets, bool symmetric,
                   bool hamming, const LengthTexts &texts) {
    check_simd_cap(queries, texts.query_cap);
    if (!symmetric)
        check_simd_cap(targets, texts.target_cap);
    if (hamming)
        check_hamming_lengths(queries, targets, symmetric, texts.hamming_query,
                              texts.hamming_target);
}

std::uint64_t total_work_units(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                               bool symmetric) {
    std::uint64_t total = 0;
    const std::uint64_t nt = targets.size();
    for (std::uint64_t i = 0; i < queries.size(); ++i) {
        // For a symmetric call over 3 elements, row 0 counts columns 1 and 2, row 1 counts column
        // 2, and row 2 counts nothing. The caller passes the queries as targets.
        const std::uint64_t j0 = symmetric ? i + 1 : 0;
        if (j0 < nt)
            total += row_work_units(queries.lengths[i], targets.lengths.data() + j0, nt - j0);
    }
    return total;
}

nb::object open_progress(nb::handle tqdm, const SequenceSnapshot &queries,
                         const SequenceSnapshot &targets, bool symmetric, const char *forked_text) {
    if (tqdm.is_none())
        return nb::none();
    // Forks are counted before the owner is recorded, so a fork made inside tqdm's constructor
    // shows up as a changed count.
    count_forks();
    const std::uint64_t owner = forks_as_child();
    PyObject *bar = progress_open(tqdm.ptr(), total_work_units(queries, targets, symmetric));
    if (!bar)
        raise_pending_error();
    // The bar is owned before the fork check, so it is released when the RuntimeError is raised in
    // a forked child.
    nb::object opened = nb::steal(bar);
    if (forks_as_child() != owner)
        raise_runtime_error(forked_text);
    return opened;
}

void close_progress(nb::handle bar) {
    if (bar.is_none())
        return;
    PyObject *closed =
        parked_when_ended([&] { return PyObject_CallMethod(bar.ptr(), "close", nullptr); });
    if (!closed)
        raise_pending_error();
    Py_DECREF(closed);
}

} // namespace tarnwick::cdist_detail
