// Local affine score by plain Gotoh dynamic programming, one cell at a time: baseline code
// shared by every backend. Gaps from the border are scored like any other (the first gap
// symbol earns gap_open).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// T is the signed cell type of the kernel width (int8_t .. int64_t); the scores are narrowed
// to it by the caller. Returns the best local score, 0 when a side is empty.
template <class T>
std::int64_t sw_affine_scalar_score(const std::uint8_t *query, std::size_t query_length,
                                    const std::uint8_t *target, std::size_t target_length, T match,
                                    T mismatch, T gap_open, T gap_extend);

extern template std::int64_t sw_affine_scalar_score<std::int8_t>(const std::uint8_t *, std::size_t,
                                                                 const std::uint8_t *, std::size_t,
                                                                 std::int8_t, std::int8_t,
                                                                 std::int8_t, std::int8_t);
extern template std::int64_t sw_affine_scalar_score<std::int16_t>(const std::uint8_t *, std::size_t,
                                                                  const std::uint8_t *, std::size_t,
                                                                  std::int16_t, std::int16_t,
                                                                  std::int16_t, std::int16_t);
extern template std::int64_t sw_affine_scalar_score<std::int32_t>(const std::uint8_t *, std::size_t,
                                                                  const std::uint8_t *, std::size_t,
                                                                  std::int32_t, std::int32_t,
                                                                  std::int32_t, std::int32_t);
extern template std::int64_t sw_affine_scalar_score<std::int64_t>(const std::uint8_t *, std::size_t,
                                                                  const std::uint8_t *, std::size_t,
                                                                  std::int64_t, std::int64_t,
                                                                  std::int64_t, std::int64_t);

} // namespace tarnwick
