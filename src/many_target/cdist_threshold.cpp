// cdist_above_threshold: workers that outlive the call push the pairs at or above the
// threshold into a bounded queue that the iterator drains.
#include <algorithm>
#include <cmath>
#include <new>

#include "frame/errors.h"
#include "frame/pending_error.h"
#include "many_target/cdist.h"

namespace nb = nanobind;

namespace tarnwick {

namespace cdist_threshold {

namespace {

using cdist_detail::KeptColumns;

// Appends one item, waiting while the queue is full; false once the iterator has asked
// the workers to stop.
bool push(ThresholdQueue &queue, const ThresholdItem &item) {
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.not_full.wait(lock, [&] { return queue.items.size() < queue.capacity || queue.stop; });
    if (queue.stop)
        return false;
    // Only a push into an empty queue can find consumers waiting; all of them wake, so a
    // second consumer is not left asleep beside a non-empty queue.
    const bool was_empty = queue.items.empty();
    retry_without_retained([&] { queue.items.push_back(item); });
    lock.unlock();
    if (was_empty)
        queue.not_empty.notify_all();
    return true;
}

// Scores rows until none is left or the iterator stops the search.
void score_rows(State &s, const RowCompute &compute) {
    const SequenceSnapshot &qs = s.queries;
    const SequenceSnapshot &ts = s.target_view();
    const std::uint64_t nt = s.nt;
    KeptColumns kept = retry_without_retained([&] { return KeptColumns(nt, s.packed ? nt : 0); });
    ThresholdQueue &queue = *s.queue;

    std::uint64_t row = 0;
    while (s.pool.take(row)) {
        const std::uint64_t lq = qs.lengths[row];
        std::uint64_t units = 0;
        kept.clear();
        for (std::uint64_t j = s.symmetric ? row + 1 : 0; j < nt; ++j) {
            const std::uint64_t lt = ts.lengths[j];
            units += row_work_units(lq, &lt, 1);
            if (s.threshold >
                length_score_bound(s.scorer, lq, lt, s.jw.prefix_weight, s.jw.prefix_cap))
                continue;
            kept.keep(ts.data[j], lt, j);
        }
        if (kept.count > 0) {
            retry_without_retained([&] {
                if (s.packed)
                    kept.score_packed(*s.packed, s.scorer, qs.data[row], lq, ts, s.jw);
                else
                    compute(row, kept.data.data(), kept.lengths.data(), kept.count, kept.longest,
                            kept.scores.data());
            });
            for (std::uint64_t e = 0; e < kept.count; ++e) {
                const double score = kept.scores[e];
                const std::uint64_t column = kept.columns[e];
                if (!(score >= s.threshold))
                    continue;
                if (!push(queue, {0, score, row, column, 0}))
                    return;
                if (s.symmetric && !push(queue, {0, score, column, row, 0}))
                    return;
            }
        }
        if (s.progress && !push(queue, {1, 0.0, 0, 0, units}))
            return;
    }
}

void threshold_worker(std::shared_ptr<State> state, RowCompute compute) {
    State &s = *state;
    s.pool.run([&] { score_rows(s, compute); });
    if (s.active_workers.fetch_sub(1) == 1) {
        {
            std::lock_guard<std::mutex> lock(s.queue->mutex);
            s.done = true;
        }
        s.queue->not_empty.notify_all();
    }
}

// Asks every worker to stop, wakes the waiting ones and joins them, in start order.
void stop_and_join(State &s) {
    s.pool.stop();
    {
        std::lock_guard<std::mutex> lock(s.queue->mutex);
        s.queue->stop = true;
    }
    s.queue->not_full.notify_all();
    s.queue->not_empty.notify_all();
    s.pool.join();
}

} // namespace

void RowCompute::operator()(std::uint64_t row, const std::uint8_t *const *targets,
                            const std::uint64_t *target_lengths, std::uint64_t count,
                            std::uint64_t max_length, double *out) const {
    threshold_row_compute(*state->kernels, state->scorer, state->queries, row, targets,
                          target_lengths, count, max_length, out, state->jw, state->threshold);
}

void spawn_workers(const std::shared_ptr<State> &state, const RowCompute &compute,
                   std::uint64_t n) {
    State &s = *state;
    s.pool.reserve(n);
    s.active_workers.store(n);
    const bool started = s.pool.start(
        n, [state, compute] { threshold_worker(state, compute); },
        [&](std::uint64_t missing) { s.active_workers.fetch_sub(missing); });
    if (!started) {
        // The threads that did start see stop at their next row or push.
        stop_and_join(s);
        s.pool.failure().raise_if_failed();
    }
}

ThresholdIterator &ThresholdIterator::operator=(ThresholdIterator &&other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

ThresholdIterator::~ThresholdIterator() { close(); }

int ThresholdIterator::traverse(visitproc visit, void *arg) const {
    if (!state_)
        return 0;
    // Workers read only the byte buffers of the tuples' items, never these fields.
    Py_VISIT(state_->queries.tuple);
    Py_VISIT(state_->targets.tuple);
    Py_VISIT(state_->bar);
    return 0;
}

void ThresholdIterator::close() {
    if (!state_)
        return;
    // Run from a deallocation while the caller's exception unwinds, too: that exception is
    // kept aside for the Python code below and reaches the caller unchanged.
    const PendingErrorGuard caller_error;
    // The iterator is exhausted from here on, also for a __next__ that the bar's close starts
    // (a close runs only once no caller holds the iterator, so no __next__ is under way).
    std::shared_ptr<State> state = std::move(state_);
    State &s = *state;
    if (!s.in_owner_process()) {
        // A forked child: its copies of the workers never run, and their handles and the
        // queue's locks are the parent's as the fork caught them, so nothing is stopped,
        // joined, locked or destroyed. Only the Python references are the child's to drop;
        // no field the workers read is written (the fork copied them mid-run).
        Py_CLEAR(s.queries.tuple);
        Py_CLEAR(s.targets.tuple);
        Py_CLEAR(s.bar);
        s.abandoned = std::move(state);
        return;
    }
    stop_and_join(s);
    if (s.progress) {
        // What close raises is discarded.
        PyObject *closed =
            parked_when_ended([&] { return PyObject_CallMethod(s.bar, "close", nullptr); });
        Py_XDECREF(closed);
    }
}

nb::object ThresholdIterator::next() {
    if (!state_)
        return nb::object();
    State &s = *state_;
    ThresholdQueue &queue = *s.queue;
    for (;;) {
        // Checked again after each update, which may have forked.
        if (!s.in_owner_process())
            raise_runtime_error("this threshold iterator belongs to the process that created "
                                "it; it cannot be used in a forked child");
        ThresholdItem item{};
        bool have_item = false;
        {
            ReleasedInterpreter released;
            std::unique_lock<std::mutex> lock(queue.mutex);
            queue.not_empty.wait(lock, [&] { return !queue.items.empty() || s.done; });
            if (!queue.items.empty()) {
                item = queue.items.front();
                queue.items.pop_front();
                have_item = true;
                // Blocked producers resume once half the queue has drained, so a full
                // queue does not cost one thread switch per item.
                const bool refill = queue.items.size() == queue.capacity / 2;
                lock.unlock();
                if (refill)
                    queue.not_full.notify_all();
            }
        }
        if (!have_item) {
            if (s.pool.failure().failed()) {
                // Every worker has exited; join them before the failure reaches Python.
                s.pool.join();
                s.pool.failure().raise_if_failed();
            }
            return nb::object();
        }
        if (item.kind == 1) {
            if (s.progress && item.units != 0 && !progress_update(s.bar, item.units)) {
                // A StopIteration leaving __next__ would end the caller's loop as if every
                // hit had been delivered.
                if (PyErr_ExceptionMatches(PyExc_StopIteration))
                    raise_runtime_error_from_pending("progress update raised StopIteration");
                raise_pending_error();
            }
            continue;
        }
        PyObject *score = new_reference_retrying([&] { return PyFloat_FromDouble(item.score); });
        if (!score)
            raise_pending_error();
        PyObject *tuple = new_reference_retrying([&] {
            return PyTuple_Pack(3, score, s.queries.items[item.query_index],
                                s.target_view().items[item.target_index]);
        });
        Py_DECREF(score);
        if (!tuple)
            raise_pending_error();
        return nb::steal(tuple);
    }
}

ThresholdIterator cdist_threshold_impl(const RowKernels &kernels, nb::handle queries,
                                       nb::handle targets, std::int32_t scorer, double threshold,
                                       nb::handle tqdm, std::uint64_t cpu_count,
                                       const JaroWinklerParams &jw) {
    if (scorer_is_distance(scorer))
        raise_value_error("cdist_above_threshold requires a normalized (similarity) scorer "
                          "that returns a float in [0, 1].");
    cdist_detail::check_scorer_id(scorer);
    if (!(threshold >= 0.0 && threshold <= 1.0))
        raise_value_error("threshold must be a float in [0, 1].");

    std::shared_ptr<State> state = allocate_or_raise([] {
        count_forks();
        return std::make_shared<State>();
    });
    State &s = *state;
    s.threshold = threshold;
    s.symmetric = queries.ptr() == targets.ptr();
    const char *const byte_compatible =
        "cdist_above_threshold currently requires byte-compatible inputs (bytes / 1-byte "
        "unicode). Wider unicode is not yet supported.";
    cdist_detail::snapshot_inputs(queries, targets, s.symmetric, s.queries, s.targets,
                                  byte_compatible, byte_compatible);
    const SequenceSnapshot &qs = s.queries;
    const SequenceSnapshot &ts = s.target_view();
    s.nq = qs.size();
    s.nt = ts.size();
    cdist_detail::check_lengths(
        qs, ts, s.symmetric, scorer == 5,
        {.query_cap = "cdist_above_threshold: query %zu length %zu > SIMD cap %zu",
         .target_cap = "cdist_above_threshold: target %zu length %zu > SIMD cap %zu",
         .hamming_query =
             "Hamming requires equal-length inputs (query 0 length %zu, query %zu length %zu)",
         .hamming_target =
             "Hamming requires equal-length inputs (query 0 length %zu, target %zu length %zu)"});

    nb::object bar = cdist_detail::open_progress(
        tqdm, qs, ts, s.symmetric,
        "this cdist_above_threshold call belongs to the process that started it; it cannot go on "
        "in a forked child");
    if (!bar.is_none()) {
        s.bar = bar.release().ptr();
        s.progress = true;
    }

    s.scorer = scorer;
    s.jw = jw;
    s.kernels = &kernels;
    std::unique_ptr<PackedRows> packed;
    allocate_or_raise([&] {
        s.queue = std::make_unique<ThresholdQueue>();
        packed = std::make_unique<PackedRows>(kernels, scorer, qs, ts);
    });
    if (packed->active())
        s.packed = std::move(packed);
    s.pool.set_rows(s.nq);
    const RowCompute compute{state.get()};
    spawn_workers(state, compute, worker_count(cpu_count, s.nq));
    return ThresholdIterator(std::move(state));
}

} // namespace cdist_threshold

} // namespace tarnwick
