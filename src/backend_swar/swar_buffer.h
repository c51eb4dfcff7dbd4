// Rows of lane values on 64-byte boundaries, so every segment word sits inside one cache line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace tarnwick::backend_swar {

template <class T> struct AlignedAllocator {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};

    AlignedAllocator() = default;
    template <class U> AlignedAllocator(const AlignedAllocator<U> &) {}

    T *allocate(std::size_t n) {
        if (n > max_size())
            throw std::bad_array_new_length();
        return static_cast<T *>(::operator new(n * sizeof(T), alignment));
    }
    void deallocate(T *p, std::size_t) noexcept { ::operator delete(p, alignment); }
    std::size_t max_size() const noexcept { return PTRDIFF_MAX / sizeof(T); }

    template <class U> bool operator==(const AlignedAllocator<U> &) const { return true; }
};

template <class T> using AlignedVector = std::vector<T, AlignedAllocator<T>>;

} // namespace tarnwick::backend_swar
