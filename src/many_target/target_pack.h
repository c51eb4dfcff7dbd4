// The targets of an all-pairs call packed once as narrow-lane patterns: targets of at most 64
// bytes grouped by length class into lanes of 8, 16, 32 or 64 bits, with one table of match
// bits per group over the call's alphabet. Baseline code; the kernels read the plain views.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "many_target/packed_view.h"

namespace tarnwick {

// One lane width's groups and the buffers behind its view.
struct PackedLaneClass {
    PackedClassView view;
    std::unique_ptr<std::uint64_t[]> tables;  // groups * rows * 4 words
    std::unique_ptr<std::uint64_t[]> masks;   // groups * 4 words
    std::unique_ptr<std::uint64_t[]> lengths; // groups * 4 words
    std::vector<std::uint32_t> index;         // groups * lanes
    // The class's targets in lane order, without the spare lanes of the last group.
    std::vector<std::uint32_t> members;
    std::vector<const std::uint8_t *> member_data;
    std::vector<std::uint64_t> member_lengths;
    std::uint64_t total_length = 0;
    // Largest target index of each group (members ascend, so groups do too).
    std::vector<std::uint32_t> group_last;
};

class TargetPack {
  public:
    static constexpr int class_count = 4; // lanes of 8, 16, 32 and 64 bits

    // The lane class of a target length: 0 to 3 for 8 to 64 bits, class_count above 64 bytes.
    static int lane_class_of(std::uint64_t length);

    // Packs the targets of the classes marked in `packed` (others keep only their member
    // lists, with no groups); targets over 64 bytes are listed in long_targets(). Lanes
    // without a target repeat the index of their group's first lane.
    TargetPack(const std::uint8_t *const *data, const std::uint64_t *lengths, std::uint64_t count,
               const bool *packed);

    std::uint64_t count() const { return count_; }
    const PackedLaneClass &lane_class(int c) const { return classes_[c]; }
    const std::vector<std::uint32_t> &long_targets() const { return long_targets_; }

    // The query in the pack's codes (0 for a byte no packed target holds).
    void recode(const std::uint8_t *query, std::uint64_t length, std::uint8_t *codes) const {
        for (std::uint64_t j = 0; j < length; ++j)
            codes[j] = code_[query[j]];
    }

  private:
    std::uint64_t count_;
    std::array<std::uint8_t, 256> code_{};
    PackedLaneClass classes_[class_count];
    std::vector<std::uint32_t> long_targets_;
};

// The exact quotients of the packed Jaro kernels, computed once per process.
const JaroQuotients &jaro_quotients();

} // namespace tarnwick
