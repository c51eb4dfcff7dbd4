// Channel encoders of the striped engines: a pair, or a query with many targets, as 8-bit
// channel codes of one alphabet of at most 256 symbols, with the kernel width.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include <nanobind/nanobind.h>

#include "frame/alignment_scores.h"
#include "frame/channel_codes.h"

namespace tarnwick {

// Bytes keep their byte values; str and items get dense codes from 0 in first-seen order over
// the query and then the target(s). The kernel width comes from the four scores (which only
// feed the score bound) and the requested width (0 = automatic).
FarrarPair farrar_preprocess_pair(nanobind::handle query, nanobind::handle target,
                                  std::int64_t match, std::int64_t mismatch, std::int64_t gap_open,
                                  std::int64_t gap_extend, std::uint32_t width);

FarrarBatch farrar_preprocess_batch(nanobind::handle query, nanobind::handle targets,
                                    std::int64_t match, std::int64_t mismatch,
                                    std::int64_t gap_open, std::int64_t gap_extend,
                                    std::uint32_t width);

inline FarrarPair farrar_preprocess_pair(nanobind::handle query, nanobind::handle target,
                                         const AlignmentScores &s) {
    return farrar_preprocess_pair(query, target, s.match, s.mismatch, s.gap_open, s.gap_extend,
                                  s.width);
}

inline FarrarBatch farrar_preprocess_batch(nanobind::handle query, nanobind::handle targets,
                                           const AlignmentScores &s) {
    return farrar_preprocess_batch(query, targets, s.match, s.mismatch, s.gap_open, s.gap_extend,
                                   s.width);
}

// 256 when every string has one-byte storage, 65536 when the widest has two, 0 (use a hash
// map) as soon as one has four.
std::size_t direct_unicode_lookup_size(PyObject *const *texts, std::size_t count);

// The calling thread's code-point table of 256 or 65536 entries (0xFFFF = no channel yet),
// reset at construction from the list of entries the previous encoding assigned.
class direct_channel_table {
  public:
    explicit direct_channel_table(std::size_t size);
    direct_channel_table(const direct_channel_table &) = delete;
    direct_channel_table &operator=(const direct_channel_table &) = delete;

    std::uint64_t count = 0;
    std::uint16_t *table;
    std::vector<std::uint32_t> *touched;
};

using HashedChannels = std::unordered_map<std::uint32_t, std::uint8_t>;

std::vector<std::uint8_t> encode_text_direct(PyObject *text, direct_channel_table &table);
std::vector<std::uint8_t> encode_text_hashed(PyObject *text, HashedChannels &channels);
std::vector<std::uint8_t> encode_item_channels(const std::vector<nanobind::object> &items,
                                               PyObject *dictionary, std::uint64_t &counter);
std::vector<std::uint8_t> copy_bytes_channels(PyObject *bytes);

} // namespace tarnwick
