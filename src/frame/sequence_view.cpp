// Strong-reference snapshots of the targets and the query of a many-target call.
#include "frame/sequence_view.h"

#include "frame/errors.h"
#include "frame/interpreter_lock.h"

namespace nb = nanobind;

namespace tarnwick {

namespace {

// A new tuple holding the items of `object`, or nullptr with `message` set as TypeError
// when the object cannot be iterated (other iteration errors stay pending).
PyObject *freeze(PyObject *object, const char *message) {
    if (PyTuple_CheckExact(object))
        return Py_NewRef(object);
    if (PyList_CheckExact(object))
        return PyList_AsTuple(object);
    PyObject *iterator = parked_when_ended([object] { return PyObject_GetIter(object); });
    if (!iterator) {
        if (PyErr_ExceptionMatches(PyExc_TypeError))
            PyErr_SetString(PyExc_TypeError, message);
        return nullptr;
    }
    PyObject *tuple = parked_when_ended([iterator] { return PySequence_Tuple(iterator); });
    Py_DECREF(iterator);
    return tuple;
}

} // namespace

SequenceView::SequenceView(nb::handle targets) {
    PyObject *tuple = freeze(targets.ptr(), "targets must be a sequence of target sequences");
    if (!tuple)
        throw nb::python_error();
    tuple_ = nb::steal(tuple);
    items_ = &PyTuple_GET_ITEM(tuple, 0);
    size_ = static_cast<std::size_t>(PyTuple_GET_SIZE(tuple));
}

InputHold::InputHold(nb::handle input, const char *name) {
    PyObject *q = input.ptr();
    if (PyBytes_Check(q) || PyUnicode_Check(q) || PyTuple_CheckExact(q)) {
        object_ = nb::borrow(input);
        return;
    }
    PyObject *tuple =
        freeze(q, name[0] == 't'
                      ? "target must be bytes, str, or a sequence of immutable hashable objects"
                      : "query must be bytes, str, or a sequence of immutable hashable objects");
    if (!tuple)
        throw nb::python_error();
    object_ = nb::steal(tuple);
}

} // namespace tarnwick
