// The three all-pairs functions: the score matrix, the k best pairs and the stream of
// pairs at or above a threshold.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/errors.h"
#include "frame/fork_count.h"
#include "many_target/cdist_runtime.h"
#include "many_target/packed_rows.h"
#include "many_target/retained_matrix.h"
#include "many_target/row_workers.h"

namespace tarnwick {

// Bytes for the cells of a matrix and their release. From 2 MiB up the block starts on a 2 MiB
// boundary and, up to about the size of the last-level cache, is advised for transparent huge
// pages, so that its first touches fault once per 2 MiB rather than once per 4 KiB; where the
// system offers none the advice is ignored. Larger blocks are advised against them.
void *allocate_matrix_bytes(std::size_t bytes);
void free_matrix_bytes(void *cells, std::size_t bytes) noexcept;

// Allocator of the matrix cells. Its value-less construct leaves the element uninitialised: a
// matrix the rows overwrite completely is not zero-filled first.
template <class T> struct MatrixAllocator {
    using value_type = T;
    MatrixAllocator() = default;
    template <class U> MatrixAllocator(const MatrixAllocator<U> &) noexcept {}
    T *allocate(std::size_t n) { return static_cast<T *>(allocate_matrix_bytes(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { free_matrix_bytes(p, n * sizeof(T)); }
    template <class U> void construct(U *p) noexcept { ::new (static_cast<void *>(p)) U; }
    template <class U, class... Args> void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    template <class U> bool operator==(const MatrixAllocator<U> &) const noexcept { return true; }
};

template <class T> using MatrixCells = std::vector<T, MatrixAllocator<T>>;

// The cdist matrix before export: exactly one of the two vectors is set.
struct CdistMatrix {
    std::unique_ptr<MatrixCells<std::int64_t>> ints;
    std::unique_ptr<MatrixCells<double>> floats;
    std::uint64_t rows = 0;
    std::uint64_t cols = 0;
};

namespace cdist_simd {

// Validates the inputs, scores every row (on cpu_count workers) and reports progress.
// Called with the interpreter lock held; returns with it held.
CdistMatrix cdist_impl(const RowKernels &kernels, nanobind::handle queries,
                       nanobind::handle targets, std::int32_t scorer, nanobind::handle tqdm,
                       std::uint64_t cpu_count, const JaroWinklerParams &jw);

} // namespace cdist_simd

namespace cdist_topk {

struct ScoredPair {
    double score;
    std::uint32_t query_index;
    std::uint32_t target_index;
};

// Query and target positions are 32-bit; larger inputs are refused with ValueError.
void check_index_range(std::uint64_t query_count, std::uint64_t target_count);

// The list of (score, query, target) tuples of the k best pairs, in heap order.
nanobind::list cdist_top_k_impl(const RowKernels &kernels, nanobind::handle queries,
                                nanobind::handle targets, std::int32_t scorer, std::uint64_t k,
                                nanobind::handle tqdm, std::uint64_t cpu_count,
                                bool reject_duplicates, const JaroWinklerParams &jw);

} // namespace cdist_topk

namespace cdist_threshold {

struct ThresholdItem {
    std::uint8_t kind; // 0 hit, 1 progress
    double score;
    std::uint64_t query_index;
    std::uint64_t target_index;
    std::uint64_t units;
};

struct ThresholdQueue {
    std::mutex mutex;
    std::condition_variable not_empty;
    std::condition_variable not_full;
    std::deque<ThresholdItem> items;
    std::uint64_t capacity = 1024;
    bool stop = false;
};

// Everything a call shares between its iterator and its workers.
struct State {
    SequenceSnapshot queries;
    SequenceSnapshot targets; // unused when symmetric: the queries serve as targets
    std::uint64_t nq = 0;
    std::uint64_t nt = 0;
    bool symmetric = false;
    double threshold = 0.0;
    std::int32_t scorer = 6;
    JaroWinklerParams jw;
    const RowKernels *kernels = nullptr;
    WorkerPool pool; // over the nq rows
    std::atomic<std::uint64_t> active_workers{0};
    bool done = false; // guarded by the queue mutex
    std::unique_ptr<ThresholdQueue> queue;
    PyObject *bar = nullptr; // strong reference
    bool progress = false;
    std::unique_ptr<PackedRows> packed; // the targets packed, when that pays
    // The process whose threads the workers are, as its fork count (count_forks() comes first).
    std::uint64_t owner = forks_as_child();
    // Set only in a forked child, where the workers, the queue's locks and the thread handles
    // are copies of the parent's: the search then keeps itself alive and is never destroyed.
    std::shared_ptr<State> abandoned;

    const SequenceSnapshot &target_view() const { return symmetric ? queries : targets; }
    bool in_owner_process() const { return forks_as_child() == owner; }
    ~State() { Py_XDECREF(bar); } // released by the iterator, with the lock held
};

// Scores one row for the workers: the row's query against the kept targets, with the
// threshold as score cutoff.
struct RowCompute {
    const State *state;
    void operator()(std::uint64_t row, const std::uint8_t *const *targets,
                    const std::uint64_t *target_lengths, std::uint64_t count,
                    std::uint64_t max_length, double *out) const;
};

// Owner of a running search. Destroying it stops and joins the workers.
class ThresholdIterator {
  public:
    ThresholdIterator() = default;
    explicit ThresholdIterator(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ThresholdIterator(ThresholdIterator &&other) noexcept = default;
    ThresholdIterator &operator=(ThresholdIterator &&other) noexcept;
    ThresholdIterator(const ThresholdIterator &) = delete;
    ThresholdIterator &operator=(const ThresholdIterator &) = delete;
    ~ThresholdIterator();

    // The next (score, query, target) hit; an empty object once every row is done and
    // the queue is drained. Waits with the interpreter lock released.
    nanobind::object next();

    // Visits the Python objects the search holds: the two snapshot tuples and the bar.
    int traverse(visitproc visit, void *arg) const;

    // Stops and joins the workers, closes the bar and releases the search; the iterator
    // is exhausted afterwards. Needs the interpreter lock; the workers never take it.
    void close();

  private:
    std::shared_ptr<State> state_;
};

void spawn_workers(const std::shared_ptr<State> &state, const RowCompute &compute, std::uint64_t n);

ThresholdIterator cdist_threshold_impl(const RowKernels &kernels, nanobind::handle queries,
                                       nanobind::handle targets, std::int32_t scorer,
                                       double threshold, nanobind::handle tqdm,
                                       std::uint64_t cpu_count, const JaroWinklerParams &jw);

} // namespace cdist_threshold

namespace cdist_detail {

[[noreturn]] void raise_format(PyObject *type, const char *format, ...);

// RuntimeError "cdist: unexpected double-valued scorer (%d)" for an id outside 0 to 11.
void check_scorer_id(std::int32_t scorer);

// Snapshots the queries and, unless symmetric, the targets; an input that is not
// byte-compatible, or whose tuple conversion fails with an ordinary error (then its cause),
// raises NotImplementedError with its text.
void snapshot_inputs(nanobind::handle queries, nanobind::handle targets, bool symmetric,
                     SequenceSnapshot &query_snapshot, SequenceSnapshot &target_snapshot,
                     const char *query_text, const char *target_text);

// NotImplementedError with `format` (index, length, cap) for the first element of `elements`
// longer than the SIMD cap.
void check_simd_cap(const SequenceSnapshot &elements, const char *format);

// Every query (from index 1) and, unless symmetric, every target must have the
// reference length: query 0's, or target 0's when there are no queries.
void check_hamming_lengths(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                           bool symmetric, const char *query_format, const char *target_format);

// The texts of the length checks of one all-pairs function.
struct LengthTexts {
    const char *query_cap;
    const char *target_cap;
    const char *hamming_query;
    const char *hamming_target;
};

// The length checks in their order: the SIMD cap on the queries and, unless symmetric, on the
// targets; then, for Hamming, the equal lengths.
void check_lengths(const SequenceSnapshot &queries, const SequenceSnapshot &targets, bool symmetric,
                   bool hamming, const LengthTexts &texts);

// Total work units of a call: every pair i < j when symmetric, else every pair.
std::uint64_t total_work_units(const SequenceSnapshot &queries, const SequenceSnapshot &targets,
                               bool symmetric);

// The progress object of a call: tqdm(total=the call's work units), or None when tqdm is
// None; what tqdm raises propagates, and in a child that tqdm forked, RuntimeError
// `forked_text`. Needs the lock.
nanobind::object open_progress(nanobind::handle tqdm, const SequenceSnapshot &queries,
                               const SequenceSnapshot &targets, bool symmetric,
                               const char *forked_text);

// bar.close() for a bar that is not None; what it raises propagates. Needs the lock.
void close_progress(nanobind::handle bar);

// The columns of one row that pass the length bound, with their scores: the buffers of a top-k
// or threshold worker, made once for the widest row and refilled row by row.
struct KeptColumns {
    // `row_width` is the width of a packed similarity row: the target count, or 0 unpacked.
    KeptColumns(std::uint64_t columns, std::uint64_t row_width)
        : scores(columns, 0.0), data(columns), lengths(columns), columns(columns),
          packed_row(row_width) {}

    void clear() {
        count = 0;
        longest = 0;
    }
    void keep(const std::uint8_t *target, std::uint64_t length, std::uint64_t column) {
        data[count] = target;
        lengths[count] = length;
        columns[count] = column;
        longest = std::max(longest, length);
        ++count;
    }
    // The kept columns' scores, picked from the query's whole row over the packed targets.
    void score_packed(const PackedRows &packed, std::int32_t scorer, const std::uint8_t *query,
                      std::uint64_t lq, const SequenceSnapshot &targets,
                      const JaroWinklerParams &jw) {
        packed.similarity_row(packed_scratch, scorer, query, lq, targets, jw, packed_row.data());
        for (std::uint64_t e = 0; e < count; ++e)
            scores[e] = packed_row[columns[e]];
    }

    std::vector<double> scores;
    std::vector<const std::uint8_t *> data;
    std::vector<std::uint64_t> lengths;
    std::vector<std::uint64_t> columns;
    std::uint64_t count = 0;
    std::uint64_t longest = 0;
    PackedRows::Scratch packed_scratch;
    std::vector<double> packed_row;
};

// The bar as the workers' harness takes it: null for None.
inline PyObject *progress_target(nanobind::handle bar) {
    return bar.is_none() ? nullptr : bar.ptr();
}

} // namespace cdist_detail

} // namespace tarnwick
