// NumPy result arrays owned by a capsule around the moved result vector.
#include "frame/numpy_result.h"

#include <memory>

#include "frame/interpreter_lock.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// Whether NumPy was imported by an array export of this module; the lock guards it.
bool numpy_imported = false;

template <class T> void delete_result_vector(void *vector) noexcept {
    delete static_cast<std::vector<T> *>(vector);
}

template <class T> NumpyResultArray<T> to_array(std::vector<T> &&values) {
    auto heap = std::make_unique<std::vector<T>>(std::move(values));
    std::vector<T> *vector = heap.get();
    nb::capsule owner(vector, &delete_result_vector<T>);
    heap.release(); // the capsule owns it now, also if the array construction throws
    const std::size_t shape[1] = {vector->size()};
    // An empty vector has no buffer; NumPy still wants a non-null address.
    static T empty_slot{};
    T *data = vector->empty() ? &empty_slot : vector->data();
    return NumpyResultArray<T>(data, 1, shape, owner);
}

} // namespace

bool prepare_array_export() noexcept {
    if (numpy_imported)
        return true;
    // The first array imports NumPy, the first Python code after the work: a signal that came
    // during the work is handled here, and one that comes during the import ends it.
    if (PyErr_CheckSignals() != 0)
        return false;
    PyObject *numpy = parked_when_ended([] { return PyImport_ImportModule("numpy"); });
    if (!numpy) {
        if (!PyErr_ExceptionMatches(PyExc_ImportError))
            return false;
        PyErr_Clear();
        return true;
    }
    Py_DECREF(numpy);
    numpy_imported = true;
    return true;
}

NumpyResultArray<std::int64_t> vector_to_ndarray(std::vector<std::int64_t> &&values) {
    return to_array(std::move(values));
}

NumpyResultArray<double> vector_to_ndarray(std::vector<double> &&values) {
    return to_array(std::move(values));
}

} // namespace tarnwick
