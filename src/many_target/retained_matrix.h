// The block of the last large cdist matrix, kept for the next one, must never be why an
// allocation of the all-pairs functions fails: one that fails frees it and tries once more.
#pragma once

#include <Python.h>

#include <new>
#include <system_error>

#include "frame/errors.h"

namespace tarnwick {

// Frees the retained matrix block; true when one was held.
bool release_retained_matrix() noexcept;

// f(), run once more after the retained block is freed when it throws bad_alloc (or, for a
// thread start, system_error). f must be safe to repeat after a failure.
template <class F> decltype(auto) retry_without_retained(F &&f) {
    try {
        return f();
    } catch (const std::bad_alloc &) {
        if (!release_retained_matrix())
            throw;
    } catch (const std::system_error &) {
        if (!release_retained_matrix())
            throw;
    }
    return f();
}

// A new reference from make(), made once more after the retained block is freed when it
// fails with MemoryError; null with the error pending when it fails otherwise. Needs the lock.
template <class Make> PyObject *new_reference_retrying(Make &&make) {
    PyObject *object = make();
    if (!object && PyErr_ExceptionMatches(PyExc_MemoryError) && release_retained_matrix()) {
        PyErr_Clear();
        object = make();
    }
    return object;
}

// f() on the calling thread, tried once more without the retained matrix block when it runs
// out of memory, and MemoryError when it still does. Needs the lock.
template <class F> decltype(auto) allocate_or_raise(F &&f) {
    try {
        return retry_without_retained(f);
    } catch (const std::bad_alloc &) {
        raise_memory_error();
    }
}

} // namespace tarnwick
