// Dense byte codes for wide tokens: when the query holds at most 255 distinct symbols, its
// symbols become codes 0 .. d-1 and every target symbol the query lacks becomes code d, so
// the bit-parallel byte kernels (which only ask which query positions match a target symbol)
// run unchanged. Include only from baseline-compiled files.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "frame/small_buffer.h"

namespace tarnwick {

class ByteRecoding {
  public:
    // False when the query has more than 255 distinct symbols; the codes are then unusable.
    template <class T> bool assign(const T *query, std::size_t m, const T *target, std::size_t n) {
        query_ = storage_.resize(m + n);
        target_ = query_ + m;
        Map<T> map(m);
        for (std::size_t i = 0; i < m; ++i) {
            const int code = map.insert(query[i]);
            if (code < 0)
                return false;
            query_[i] = static_cast<std::uint8_t>(code);
        }
        const std::uint8_t absent = static_cast<std::uint8_t>(map.size());
        for (std::size_t j = 0; j < n; ++j) {
            const int code = map.find(target[j]);
            target_[j] = code < 0 ? absent : static_cast<std::uint8_t>(code);
        }
        return true;
    }

    const std::uint8_t *query() const { return query_; }
    const std::uint8_t *target() const { return target_; }

  private:
    // Linear probing over a power of two of slots, at least twice the keys it can receive
    // (at most min(m, 255)), so the load stays at one half or less and a short query clears
    // only a few slots.
    template <class T> class Map {
      public:
        explicit Map(std::size_t m) {
            const std::size_t keys = m < 255 ? m : 255;
            while ((std::size_t{1} << bits_) < 2 * keys)
                ++bits_;
            mask_ = (std::size_t{1} << bits_) - 1;
            std::fill_n(codes_.begin(), mask_ + 1, std::uint16_t{0});
        }
        int size() const { return size_; }

        int find(T key) const {
            std::size_t i = slot(key);
            while (codes_[i] != 0) {
                if (keys_[i] == key)
                    return codes_[i] - 1;
                i = (i + 1) & mask_;
            }
            return -1;
        }

        int insert(T key) {
            std::size_t i = slot(key);
            while (codes_[i] != 0) {
                if (keys_[i] == key)
                    return codes_[i] - 1;
                i = (i + 1) & mask_;
            }
            if (size_ == 255)
                return -1;
            keys_[i] = key;
            codes_[i] = static_cast<std::uint16_t>(++size_);
            return size_ - 1;
        }

      private:
        static constexpr std::size_t max_slots = 512;
        std::size_t slot(T key) const {
            return static_cast<std::size_t>(
                (static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ULL) >> (64 - bits_));
        }
        std::array<T, max_slots> keys_;
        std::array<std::uint16_t, max_slots> codes_; // code + 1; 0 marks a free slot
        unsigned bits_ = 4;
        std::size_t mask_ = 0;
        int size_ = 0;
    };

    SmallBuffer<std::uint8_t, 256> storage_;
    std::uint8_t *query_ = nullptr;
    std::uint8_t *target_ = nullptr;
};

} // namespace tarnwick
