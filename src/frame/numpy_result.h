// One-dimensional NumPy arrays that take over a result vector without copying it.
#pragma once

#include <cstdint>
#include <vector>

#include <nanobind/nanobind.h>
#include <nanobind/ndarray.h>

namespace tarnwick {

// The NumPy array of a result vector, as nanobind's ndarray; on its way to Python it passes
// prepare_array_export first.
template <class T>
class NumpyResultArray : public nanobind::ndarray<nanobind::numpy, T, nanobind::shape<-1>> {
  public:
    using Array = nanobind::ndarray<nanobind::numpy, T, nanobind::shape<-1>>;
    using Array::Array;
};

// Imports NumPy before the first array this module hands to Python, and hands on what a signal
// handler raised meanwhile (during the work before, or during the import) as it is, where the
// export would report it as a TypeError; false with that error set. A NumPy that cannot be
// imported is left to the export to report. Needs the lock.
bool prepare_array_export() noexcept;

// The vector moves to the heap and a capsule owns it; the array is built over its buffer.
NumpyResultArray<std::int64_t> vector_to_ndarray(std::vector<std::int64_t> &&values);
NumpyResultArray<double> vector_to_ndarray(std::vector<double> &&values);

} // namespace tarnwick

namespace nanobind::detail {

template <class T>
struct type_caster<tarnwick::NumpyResultArray<T>>
    : type_caster<typename tarnwick::NumpyResultArray<T>::Array> {
    static handle from_cpp(const tarnwick::NumpyResultArray<T> &array, rv_policy policy,
                           cleanup_list *cleanup) noexcept {
        if (!tarnwick::prepare_array_export())
            return handle();
        return type_caster<typename tarnwick::NumpyResultArray<T>::Array>::from_cpp(array, policy,
                                                                                    cleanup);
    }
};

} // namespace nanobind::detail
