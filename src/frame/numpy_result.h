// One-dimensional NumPy arrays that take over a result vector without copying it.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

namespace tarnwick {

template <class T>
using NumpyResultArray = nanobind::ndarray<nanobind::numpy, T, nanobind::shape<-1>>;

// Imports NumPy for the first array this module returns, raising what a signal handler raised
// meanwhile (during the work before, or during the import) as it is. Needs the lock.
void prepare_array_export();

// The vector moves to the heap and a capsule owns it; the array is built over its buffer.
NumpyResultArray<std::int64_t> vector_to_ndarray(std::vector<std::int64_t> &&values);
NumpyResultArray<double> vector_to_ndarray(std::vector<double> &&values);

} // namespace tarnwick
