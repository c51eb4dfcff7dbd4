// The targets of a many-target call, frozen once per call as a tuple of strong references.
#pragma once

#include <cstddef>

#include <nanobind/nanobind.h>

namespace tarnwick {

// A tuple is held as is; a list is copied into a tuple (so Python code run while scoring,
// such as an item's __eq__, cannot shrink it under the call); any other iterable is
// consumed once. A non-iterable raises TypeError "targets must be a sequence of target
// sequences"; an error raised by the iteration itself propagates.
class SequenceView {
  public:
    explicit SequenceView(nanobind::handle targets);

    std::size_t size() const { return size_; }
    PyObject *operator[](std::size_t i) const { return items_[i]; }
    PyObject *const *items() const { return items_; }
    // The frozen tuple itself, for a route that reads the targets again.
    nanobind::handle tuple() const { return tuple_; }

  private:
    nanobind::object tuple_;
    PyObject *const *items_ = nullptr;
    std::size_t size_ = 0;
};

// A query or target that one call encodes more than once (a query against every target, a
// pair for two encoders): bytes and str are kept (they never change), a tuple is kept, any
// other sequence or iterable is frozen into a tuple so that every encoding sees the same items
// and a one-shot iterator serves them all. `name` ("query" or "target") starts the TypeError
// text of a non-iterable object.
class InputHold {
  public:
    explicit InputHold(nanobind::handle input, const char *name = "query");
    PyObject *get() const { return object_.ptr(); }

  private:
    nanobind::object object_;
};

} // namespace tarnwick
