// The worker harness of the all-pairs functions: the worker-count rule, the pool of one call's
// workers taking rows from an atomic counter, the progress channel to the calling thread and
// the calls to the progress object.
#pragma once

#include <Python.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/fork_count.h"
#include "frame/interpreter_lock.h"
#include "many_target/retained_matrix.h"

namespace tarnwick {

// max(1, min(cpu_count, number of queries)).
inline std::uint64_t worker_count(std::uint64_t cpu_count, std::uint64_t query_count) {
    const std::uint64_t n = cpu_count < query_count ? cpu_count : query_count;
    return n <= 1 ? 1 : n;
}

// Work units of finished rows on their way from the workers to the calling thread.
// Every worker announces its end, so the consumer never waits for a row that a failed
// worker will not deliver.
class ProgressQueue {
  public:
    explicit ProgressQueue(std::uint64_t producers) : producers_left_(producers) {}
    void push(std::uint64_t units);
    void producer_done();
    // Waits for the next entry; false once every producer is done and nothing is queued.
    bool pop(std::uint64_t &units);

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::uint64_t> units_;
    std::uint64_t producers_left_;
};

// The first failure of any worker, reported by the calling thread after the join.
class WorkerFailure {
  public:
    // Records the exception in flight; call from a catch block.
    void record_current() noexcept;
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // Raises MemoryError or RuntimeError for a recorded failure; needs the lock.
    void raise_if_failed();

  private:
    std::mutex mutex_;
    std::atomic<bool> failed_{false};
    bool out_of_memory_ = false;
    std::string message_;
};

// Calls `tqdm(total=total)`; a new reference, or null with the error pending.
PyObject *progress_open(PyObject *tqdm, std::uint64_t total);
// Calls `bar.update(units)`; false with the Python error pending when it raises.
bool progress_update(PyObject *bar, std::uint64_t units);

// The workers of one call: their thread handles, the counter they take rows (or blocks of
// rows) from, the flag that stops them and the first failure among them. The workers touch
// no Python object; everything that needs the interpreter lock is said so.
class WorkerPool {
  public:
    WorkerPool() = default;
    explicit WorkerPool(std::uint64_t rows) : rows_(rows) {}
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // The number of rows to hand out; set before the first worker starts.
    void set_rows(std::uint64_t rows) { rows_ = rows; }

    // The next row for the calling worker; false once every row is taken or the pool stops.
    bool take(std::uint64_t &row) noexcept {
        if (stop_.load(std::memory_order_relaxed))
            return false;
        row = next_.fetch_add(1);
        return row < rows_;
    }

    // Every worker stops at its next take.
    void stop() noexcept { stop_.store(true); }

    // Runs one worker's rows; an exception they throw is recorded and stops the pool.
    template <class Rows> void run(Rows &&rows) noexcept {
        try {
            rows();
        } catch (...) {
            failure_.record_current();
            stop();
        }
    }

    // Room for n thread handles; MemoryError when there is none. Needs the lock.
    void reserve(std::uint64_t n);

    // Starts n threads, each running a copy of `main`. When one cannot start, the failure is
    // recorded, the pool stops and not_started(count) hears how many workers never ran: the
    // caller accounts for their end, joins the others and reports the failure.
    template <class Main, class NotStarted>
    bool start(std::uint64_t n, const Main &main, NotStarted &&not_started) {
        for (std::uint64_t w = 0; w < n; ++w) {
            try {
                retry_without_retained([&] { threads_.emplace_back(main); });
            } catch (...) {
                failure_.record_current();
                stop();
                not_started(n - w);
                return false;
            }
        }
        return true;
    }

    // Joins every started worker not joined yet, in start order.
    void join();

    WorkerFailure &failure() { return failure_; }

  private:
    std::uint64_t rows_ = 0;
    std::atomic<std::uint64_t> next_{0};
    std::atomic<bool> stop_{false};
    WorkerFailure failure_;
    std::vector<std::thread> threads_;
};

// Where a worker of run_workers sends the work units of its finished rows: a worker thread
// pushes them onto the queue to the calling thread, while the calling thread (computing rows
// itself or forwarding the queue) hands each positive count to the progress object with the
// interpreter lock taken back for that call. Once an update raises, the pool stops, the
// error stays pending and later counts are dropped. An update that forks leaves its child with
// RuntimeError `forked_text` pending (or the update's own error) and `forked()` set: the child's
// copies of the workers and of their queue are the parent's as the fork caught them, and the
// caller must not touch them again.
class ProgressReport {
  public:
    ProgressReport(ProgressQueue &queue, bool on) : on_(on), queue_(&queue) {}
    ProgressReport(PyObject *bar, ReleasedInterpreter &released, WorkerPool &pool,
                   const char *forked_text)
        : on_(bar != nullptr), bar_(bar), released_(&released), pool_(&pool),
          forked_text_(forked_text), owner_(forks_as_child()) {}

    // Whether anyone listens: without a progress object the units need not be counted.
    bool on() const { return on_; }
    void operator()(std::uint64_t units);
    bool update_failed() const { return update_failed_; }
    bool forked() const { return forked_; }

  private:
    bool on_;
    bool update_failed_ = false;
    bool forked_ = false;
    ProgressQueue *queue_ = nullptr;
    PyObject *bar_ = nullptr;
    ReleasedInterpreter *released_ = nullptr;
    WorkerPool *pool_ = nullptr;
    const char *forked_text_ = nullptr;
    std::uint64_t owner_ = 0;
};

// The state a call shares with its worker threads, freed with its holder. In a process forked
// after share(), the threads that use it are the parent's and do not run: it is left as the fork
// caught it (locks, waiters, thread handles, buffers) and never freed, and only the Python
// references it holds, which are the child's, are dropped. A call forks only in a progress hook
// (no other Python code runs on its thread while its workers do), so only a call with hooks
// keeps its state on the heap, where a child can leave it; any other keeps it in the holder.
// Needs the lock.
template <class T> class WorkerShared {
  public:
    template <class... Args> explicit WorkerShared(bool on_heap, Args &&...args) {
        if (on_heap)
            object_ = allocate_or_raise([&] { return new T(std::forward<Args>(args)...); });
        else
            object_ = ::new (static_cast<void *>(local_)) T(std::forward<Args>(args)...);
    }
    ~WorkerShared() {
        const bool local = object_ == reinterpret_cast<T *>(local_);
        if (local || !shared_ || forks_as_child() == owner_) {
            if (local)
                object_->~T();
            else
                delete object_;
            return;
        }
        if constexpr (requires(T &t) { t.drop_python_references(); })
            object_->drop_python_references();
    }
    WorkerShared(const WorkerShared &) = delete;
    WorkerShared &operator=(const WorkerShared &) = delete;

    // The workers use the state from here on.
    void share() {
        count_forks();
        owner_ = forks_as_child();
        shared_ = true;
    }

    T &operator*() const { return *object_; }
    T *operator->() const { return object_; }
    T *get() const { return object_; }

  private:
    T *object_ = nullptr;
    bool shared_ = false;
    std::uint64_t owner_ = 0;
    alignas(T) unsigned char local_[sizeof(T)];
};

// What the threads that run_workers starts share with the calling thread.
struct WorkerRun {
    WorkerRun(std::uint64_t rows, std::uint64_t producers) : pool(rows), queue(producers) {}
    WorkerPool pool;
    ProgressQueue queue;
};

// Whether a call with one worker computes on the calling thread or starts a thread for it.
enum class OneWorker { calling_thread, own_thread };

// After a run, with the lock held: the error of a failed update, else the first failure of a
// worker, else nothing.
void raise_run_failure(bool update_failed, WorkerFailure &failure);

// Runs worker(pool, report) on n workers sharing a pool over `rows` rows, and returns once
// all have ended. The calling thread releases the interpreter lock for the whole run; with
// one worker and OneWorker::calling_thread it computes the rows itself, otherwise it starts
// n threads, each with a copy of `worker` (which must refer to nothing on the caller's stack:
// in a child forked by an update the threads' state is left in place), and hands the units
// they report to `bar` (null: no progress object) as they arrive. With the lock back it
// raises as raise_run_failure does; a child forked by an update raises RuntimeError
// `forked_text`, without waiting for the workers. Called with the lock held.
template <class Worker>
void run_workers(std::uint64_t rows, std::uint64_t n, OneWorker one, PyObject *bar,
                 const char *forked_text, const Worker &worker) {
    if (n == 1 && one == OneWorker::calling_thread) {
        WorkerPool pool(rows);
        bool update_failed = false;
        {
            ReleasedInterpreter released;
            ProgressReport report(bar, released, pool, forked_text);
            pool.run([&] { worker(pool, report); });
            update_failed = report.update_failed();
        }
        raise_run_failure(update_failed, pool.failure());
        return;
    }
    WorkerShared<WorkerRun> run(bar != nullptr, rows, n);
    run.share();
    WorkerRun *shared = run.get();
    shared->pool.reserve(n);
    const bool progress = bar != nullptr;
    bool update_failed = false;
    {
        ReleasedInterpreter released;
        shared->pool.start(
            n,
            [shared, progress, worker] {
                ProgressReport report(shared->queue, progress);
                shared->pool.run([&] { worker(shared->pool, report); });
                shared->queue.producer_done();
            },
            [shared](std::uint64_t missing) {
                for (std::uint64_t w = 0; w < missing; ++w)
                    shared->queue.producer_done();
            });
        ProgressReport forward(bar, released, shared->pool, forked_text);
        std::uint64_t units = 0;
        while (!forward.forked() && shared->queue.pop(units))
            forward(units);
        update_failed = forward.update_failed();
        if (!forward.forked())
            shared->pool.join();
    }
    raise_run_failure(update_failed, shared->pool.failure());
}

} // namespace tarnwick
