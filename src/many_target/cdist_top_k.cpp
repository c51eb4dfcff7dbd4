// cdist_top_k: the k best pairs of the whole matrix, from per-worker heaps that share a
// rising score cutoff.
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

#include "frame/errors.h"
#include "many_target/cdist.h"
#include "many_target/packed_rows.h"

namespace nb = nanobind;

namespace tarnwick {

namespace cdist_topk {

namespace {

// Heap order: the root is the lowest kept score.
bool score_greater(const ScoredPair &a, const ScoredPair &b) { return a.score > b.score; }

// Keeps the pair when the heap has room, or when it beats the lowest kept score.
void offer(std::vector<ScoredPair> &heap, std::uint64_t k, const ScoredPair &pair) {
    // While the heap holds fewer than k pairs every pair goes in. With k == 0 this branch never
    // runs and the k >= 1 guard below stops the other, so nothing is ever kept.
    if (heap.size() < k) {
        heap.push_back(pair);
        std::push_heap(heap.begin(), heap.end(), score_greater);
    } else if (k >= 1 && pair.score > heap.front().score) {
        // pop_heap moves the lowest score to the back, the new pair overwrites it, and push_heap
        // restores heap order. A pair that only ties the root is not taken, so among equal scores
        // the pair offered first stays.
        std::pop_heap(heap.begin(), heap.end(), score_greater);
        heap.back() = pair;
        std::push_heap(heap.begin(), heap.end(), score_greater);
    }
}

// Raises `cutoff` to `value` unless another worker already raised it further.
void raise_cutoff(std::atomic<double> &cutoff, double value) {
    double current = cutoff.load();
    // On failure compare_exchange_weak reloads `current`, so the loop ends once the stored value
    // is at least `value`. A spurious failure only costs another round.
    while (value > current && !cutoff.compare_exchange_weak(current, value)) {
    }
}

// Everything the workers of one call read or write. Held by a WorkerShared, which a child forked
// by a progress update leaves to the parent's workers.
struct TopKCall {
    // The snapshots own the frozen inputs; `queries` and `targets` point at them, and in the
    // symmetric case both point at `query_snapshot`.
    SequenceSnapshot query_snapshot;
    SequenceSnapshot target_snapshot; // unused when symmetric
    const RowKernels *kernels = nullptr;
    const SequenceSnapshot *queries = nullptr;
    const SequenceSnapshot *targets = nullptr;
    bool symmetric = false;
    std::int32_t scorer = 0;
    std::uint64_t k = 0;
    bool reject_duplicates = false;
    JaroWinklerParams jw;
    // Row positions are what the pool hands out; each maps to a query index here.
    std::vector<std::uint32_t> rows;    // query indices, longest first
    // When symmetric, column position p and row position p name the same sequence. Starting a row
    // at p + 1 therefore visits each unordered pair once, and the diagonal is never scored.
    std::vector<std::uint32_t> columns; // the rows again when symmetric, else 0..nt-1
    std::vector<std::vector<ScoredPair>> heaps;
    // Starting at minus infinity means no column is skipped until some worker's heap has filled.
    std::atomic<double> shared_cutoff{-std::numeric_limits<double>::infinity()};
    std::atomic<std::uint64_t> next_slot{0};
    std::optional<PackedRows> packed;

    void drop_python_references() {
        Py_CLEAR(query_snapshot.tuple);
        Py_CLEAR(target_snapshot.tuple);
    }
};

// The body of each worker: row positions from the pool until none is left, the pairs kept in
// the worker's own heap.
void top_k_worker(TopKCall &call, WorkerPool &pool, ProgressReport &report) {
    // Each worker takes a distinct slot, so its heap is written by no other thread. `heaps` was
    // sized to the worker count before the workers ran.
    std::vector<ScoredPair> &heap = call.heaps[call.next_slot.fetch_add(1)];
    const SequenceSnapshot &qs = *call.queries;
    const SequenceSnapshot &ts = *call.targets;
    const std::uint64_t ncols = call.columns.size();
    const std::uint64_t k = call.k;
    cdist_detail::KeptColumns kept = retry_without_retained(
        [&] { return cdist_detail::KeptColumns(ncols, call.packed->active() ? ts.size() : 0); });

    std::uint64_t p = 0;
    while (pool.take(p)) {
        const std::uint32_t qi = call.rows[p];
        const std::uint8_t *query = qs.data[qi];
        const std::uint64_t lq = qs.lengths[qi];
        // The bar a pair must pass is the higher of the shared cutoff and, once this worker holds
        // k pairs, its own lowest kept score.
        double c = call.shared_cutoff.load();
        if (k >= 1 && heap.size() == k)
            c = std::max(heap.front().score, c);

        std::uint64_t units = 0;
        kept.clear();
        for (std::uint64_t pos = call.symmetric ? p + 1 : 0; pos < ncols; ++pos) {
            const std::uint32_t t = call.columns[pos];
            const std::uint64_t lt = ts.lengths[t];
            units += row_work_units(lq, &lt, 1);
            // The skip applies when even the length bound cannot beat c. A NaN bound compares
            // false, so such pairs are still scored.
            if (c >=
                length_score_bound(call.scorer, lq, lt, call.jw.prefix_weight, call.jw.prefix_cap))
                continue;
            kept.keep(ts.data[t], lt, t);
        }
        if (kept.count > 0) {
            retry_without_retained([&] {
                if (call.packed->active())
                    kept.score_packed(*call.packed, call.scorer, query, lq, ts, call.jw);
                else
                    normalized_row_scores(*call.kernels, call.scorer, query, lq, kept.data.data(),
                                          kept.lengths.data(), kept.count, kept.longest,
                                          kept.scores.data(), call.jw, std::max(c, 0.0));
            });
            for (std::uint64_t e = 0; e < kept.count; ++e) {
                const double s = kept.scores[e];
                const auto t = static_cast<std::uint32_t>(kept.columns[e]);
                // With reject_duplicates, a non-empty query paired with a byte-identical target is
                // dropped. Empty pairs and other perfect scores are kept.
                if (call.reject_duplicates && s == 1.0 && lq == kept.lengths[e] && lq > 0 &&
                    std::memcmp(query, kept.data[e], lq) == 0)
                    continue;
                // In the symmetric case both orientations are offered, because the row loop visits
                // each unordered pair only once.
                offer(heap, k, {s, qi, t});
                if (call.symmetric)
                    offer(heap, k, {s, t, qi});
            }
        }
        // Publishing this heap's root lets the other workers prune against it.
        if (k >= 1 && heap.size() == k)
            raise_cutoff(call.shared_cutoff, heap.front().score);
        // Progress is reported once per row, weighted by the work units of every column looked at,
        // including those skipped.
        report(units);
    }
}

} // namespace

void check_index_range(std::uint64_t query_count, std::uint64_t target_count) {
    // Query and target indices are stored as uint32_t in rows, columns and ScoredPair, so each
    // count must fit below 2**32.
    constexpr std::uint64_t limit = std::uint64_t{1} << 32;
    if (query_count >= limit || target_count >= limit)
        raise_value_error("cdist_top_k supports fewer than 2**32 queries and fewer than 2**32 "
                          "targets");
}

// The error of a child forked by the bar's constructor or an update.
#define TOP_K_FORKED_TEXT                                                                          \
    "this cdist_top_k call belongs to the process that started it; it cannot go on in a forked "   \
    "child"

nb::list cdist_top_k_impl(const RowKernels &kernels, nb::handle queries, nb::handle targets,
                          std::int32_t scorer, std::uint64_t k, nb::handle tqdm,
                          std::uint64_t cpu_count, bool reject_duplicates,
                          const JaroWinklerParams &jw) {
    if (scorer_is_distance(scorer))
        raise_value_error("cdist_top_k requires a normalized (similarity) scorer that returns a "
                          "float in [0, 1].");
    cdist_detail::check_scorer_id(scorer);

    // Symmetry is object identity: passing the same sequence object for both sides. Equal but
    // distinct sequences are scored in full.
    const bool symmetric = queries.ptr() == targets.ptr();
    WorkerShared<TopKCall> shared(!tqdm.is_none());
    TopKCall &call = *shared;
    const char *const byte_compatible =
        "cdist_top_k currently requires byte-compatible inputs (bytes / 1-byte unicode). "
        "Wider unicode is not yet supported.";
    cdist_detail::snapshot_inputs(queries, targets, symmetric, call.query_snapshot,
                                  call.target_snapshot, byte_compatible, byte_compatible);
    const SequenceSnapshot &qs = call.query_snapshot;
    const SequenceSnapshot &ts = symmetric ? call.query_snapshot : call.target_snapshot;
    const std::uint64_t nq = qs.size(), nt = ts.size();
    // The index range is checked before any index is narrowed to 32 bits below.
    check_index_range(nq, nt);
    cdist_detail::check_lengths(
        qs, ts, symmetric, scorer == 5,
        {.query_cap = "cdist_top_k: query %zu length %zu > SIMD cap %zu",
         .target_cap = "cdist_top_k: target %zu length %zu > SIMD cap %zu",
         .hamming_query =
             "Hamming requires equal-length inputs (query 0 length %zu, query %zu length %zu)",
         .hamming_target =
             "Hamming requires equal-length inputs (query 0 length %zu, target %zu length %zu)"});

    const nb::object bar = cdist_detail::open_progress(tqdm, qs, ts, symmetric, TOP_K_FORKED_TEXT);
    shared.share();
    const std::uint64_t n = worker_count(cpu_count, nq);
    // `packed` is always emplaced, even when it turns out inactive, because the workers call
    // `packed->active()` unconditionally.
    allocate_or_raise([&] { call.packed.emplace(kernels, scorer, qs, ts); });
    call.kernels = &kernels;
    call.queries = &qs;
    call.targets = &ts;
    call.symmetric = symmetric;
    call.scorer = scorer;
    call.k = k;
    call.reject_duplicates = reject_duplicates;
    call.jw = jw;
    // Each step can run again after a failed allocation: it sizes and fills afresh.
    const auto fill_rows_and_heaps = [&] {
        call.rows.resize(nq);
        for (std::uint64_t i = 0; i < nq; ++i)
            call.rows[i] = static_cast<std::uint32_t>(i);
        // The sort is stable, so queries of equal length keep index order. Rows with the longest
        // queries are handed out first.
        std::stable_sort(call.rows.begin(), call.rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            return qs.lengths[a] > qs.lengths[b];
        });
        if (symmetric) {
            call.columns = call.rows;
        } else {
            call.columns.resize(nt);
            for (std::uint64_t j = 0; j < nt; ++j)
                call.columns[j] = static_cast<std::uint32_t>(j);
        }
        // Each heap reserves k entries up front, so the push_back in offer never allocates inside
        // a worker.
        call.heaps.resize(n);
        for (auto &heap : call.heaps)
            heap.reserve(k);
    };
    try {
        allocate_or_raise(fill_rows_and_heaps);
    } catch (const std::length_error &e) {
        raise_value_error(e.what());
    }
    TopKCall *const worker_call = &call;
    run_workers(nq, n, OneWorker::own_thread, cdist_detail::progress_target(bar), TOP_K_FORKED_TEXT,
                [worker_call](WorkerPool &pool, ProgressReport &report) {
                    top_k_worker(*worker_call, pool, report);
                });

    // Room for every entry first, so that the offers themselves never allocate.
    std::vector<ScoredPair> merged;
    std::uint64_t kept_pairs = 0;
    for (const auto &heap : call.heaps)
        kept_pairs += heap.size();
    // The merged heap can never hold more than the smaller of k and the total kept, so this
    // reservation covers every offer.
    allocate_or_raise([&] { merged.reserve(std::min(k, kept_pairs)); });
    // Re-offering every worker's pairs yields the global best k. `merged` stays in heap layout,
    // not sorted: its first entry is the lowest kept score.
    for (const auto &heap : call.heaps)
        for (const ScoredPair &pair : heap)
            offer(merged, k, pair);

    // The progress bar is closed before the result list is built.
    cdist_detail::close_progress(bar);

    // The list starts with empty slots that the loop below fills one by one.
    nb::list result = nb::steal<nb::list>(
        new_reference_retrying([&] { return PyList_New(static_cast<Py_ssize_t>(merged.size())); }));
    if (!result.is_valid())
        raise_pending_error();
    for (std::size_t e = 0; e < merged.size(); ++e) {
        const ScoredPair &pair = merged[e];
        PyObject *score = new_reference_retrying([&] { return PyFloat_FromDouble(pair.score); });
        if (!score)
            raise_pending_error();
        PyObject *query = qs.items[pair.query_index];
        PyObject *target = ts.items[pair.target_index];
        PyObject *tuple =
            new_reference_retrying([&] { return PyTuple_Pack(3, score, query, target); });
        Py_DECREF(score);
        if (!tuple)
            raise_pending_error();
        // PyList_SET_ITEM takes over the tuple's reference, so the tuple needs no decref here.
        PyList_SET_ITEM(result.ptr(), static_cast<Py_ssize_t>(e), tuple);
    }
    return result;
}

} // namespace cdist_topk

} // namespace tarnwick
