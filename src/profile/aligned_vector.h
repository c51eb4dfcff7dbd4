// Growable vectors of lane values on 64-byte boundaries, the buffers of every striped profile,
// work row and boundary row. Included by files compiled for one instruction set, which define
// TARNWICK_ISA, so every instantiation is that set's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) before including aligned_vector.h"
#endif

namespace tarnwick::TARNWICK_ISA {

inline constexpr std::size_t buffer_alignment = 64;

// Stateless: every instance is equal, so buffers move freely between vectors of one type.
template <class T> struct AlignedAllocator {
    using value_type = T;

    AlignedAllocator() = default;
    template <class U> AlignedAllocator(const AlignedAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t{buffer_alignment}));
    }
    void deallocate(T *p, std::size_t) noexcept {
        ::operator delete(p, std::align_val_t{buffer_alignment});
    }

    template <class U> bool operator==(const AlignedAllocator<U> &) const noexcept { return true; }
};

// A standard vector whose buffer starts on a 64-byte boundary; resize zero-fills what it adds.
template <class T> using AlignedVector = std::vector<T, AlignedAllocator<T>>;

} // namespace tarnwick::TARNWICK_ISA
