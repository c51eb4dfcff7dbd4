// The worker pool, the progress channel and the progress calls of the all-pairs functions.
#include "many_target/row_workers.h"

#include <exception>
#include <new>

#include "frame/errors.h"

namespace tarnwick {

void ProgressQueue::push(std::uint64_t units) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        retry_without_retained([&] { units_.push_back(units); });
    }
    ready_.notify_one();
}

void ProgressQueue::producer_done() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --producers_left_;
    }
    ready_.notify_all();
}

bool ProgressQueue::pop(std::uint64_t &units) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !units_.empty() || producers_left_ == 0; });
    if (units_.empty())
        return false;
    units = units_.front();
    units_.pop_front();
    return true;
}

void WorkerFailure::record_current() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_.load(std::memory_order_relaxed))
        return;
    try {
        throw;
    } catch (const std::bad_alloc &) {
        out_of_memory_ = true;
    } catch (const std::exception &e) {
        try {
            message_ = e.what();
        } catch (...) {
            out_of_memory_ = true;
        }
    } catch (...) {
        message_ = "unknown failure on a worker thread";
    }
    failed_.store(true, std::memory_order_release);
}

void WorkerFailure::raise_if_failed() {
    if (!failed())
        return;
    if (out_of_memory_)
        raise_memory_error();
    raise_runtime_error(message_.empty() ? "worker thread failed" : message_.c_str());
}

PyObject *progress_open(PyObject *tqdm, std::uint64_t total) {
    // Each step runs only when the one before succeeded, so no call meets a pending error.
    PyObject *args = PyTuple_New(0);
    PyObject *kwargs = args ? PyDict_New() : nullptr;
    PyObject *value = kwargs ? PyLong_FromUnsignedLongLong(total) : nullptr;
    PyObject *bar = nullptr;
    if (value && PyDict_SetItemString(kwargs, "total", value) == 0)
        bar = parked_when_ended([&] { return PyObject_Call(tqdm, args, kwargs); });
    Py_XDECREF(value);
    Py_XDECREF(kwargs);
    Py_XDECREF(args);
    return bar;
}

bool progress_update(PyObject *bar, std::uint64_t units) {
    PyObject *count = PyLong_FromUnsignedLongLong(units);
    if (!count)
        return false;
    PyObject *result =
        parked_when_ended([&] { return PyObject_CallMethod(bar, "update", "O", count); });
    Py_DECREF(count);
    if (!result)
        return false;
    Py_DECREF(result);
    return true;
}

void WorkerPool::reserve(std::uint64_t n) {
    try {
        retry_without_retained([&] { threads_.reserve(n); });
    } catch (const std::exception &) {
        raise_memory_error();
    }
}

void WorkerPool::join() {
    for (std::thread &thread : threads_)
        if (thread.joinable())
            thread.join();
}

void ProgressReport::operator()(std::uint64_t units) {
    // Rows without columns weigh 0 units and call no update.
    if (!on_ || units == 0 || update_failed_)
        return;
    if (queue_) {
        queue_->push(units);
        return;
    }
    ReleasedInterpreter::Reacquired lock(*released_);
    const bool updated = progress_update(bar_, units);
    if (forks_as_child() != owner_) {
        // The update forked and this is the child, whose copy of the call ends here; the
        // update's own error, if it raised, is the one reported.
        forked_ = true;
        if (updated)
            PyErr_SetString(PyExc_RuntimeError, forked_text_);
    }
    if (!updated || forked_) {
        update_failed_ = true;
        pool_->stop(); // the remaining rows are abandoned
    }
}

void raise_run_failure(bool update_failed, WorkerFailure &failure) {
    if (update_failed)
        raise_pending_error();
    failure.raise_if_failed();
}

} // namespace tarnwick
