// One-dimensional NumPy arrays that take over a result vector without copying it.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

namespace tarnwick {

template <class T>
using NumpyResultArray = nanobind::ndarray<nanobind::numpy, T, nanobind::shape<-1>>;

// The vector moves to the heap and a capsule owns it; the array is built over its buffer.
NumpyResultArray<std::int64_t> vector_to_ndarray(std::vector<std::int64_t> &&values);
NumpyResultArray<double> vector_to_ndarray(std::vector<double> &&values);

} // namespace tarnwick
