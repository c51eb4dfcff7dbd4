// A scratch array that lives in the caller's frame up to a fixed count and on the heap beyond
// it, so short inputs cost no allocation. Free of Python, for kernel headers too.
#pragma once

#include <cstddef>
#include <memory>

namespace tarnwick {

template <class T, std::size_t InlineCount> class SmallBuffer {
  public:
    SmallBuffer() = default;
    explicit SmallBuffer(std::size_t count) { resize(count); }
    SmallBuffer(const SmallBuffer &) = delete;
    SmallBuffer &operator=(const SmallBuffer &) = delete;

    // Room for `count` elements, left uninitialised; earlier contents are not kept.
    T *resize(std::size_t count) {
        if (count <= InlineCount) {
            data_ = inline_;
        } else if (count > heap_count_) {
            heap_.reset(new T[count]);
            heap_count_ = count;
            data_ = heap_.get();
        } else {
            data_ = heap_.get();
        }
        return data_;
    }

    T *data() { return data_; }
    const T *data() const { return data_; }

  private:
    T inline_[InlineCount];
    std::unique_ptr<T[]> heap_;
    std::size_t heap_count_ = 0;
    T *data_ = inline_;
};

} // namespace tarnwick
