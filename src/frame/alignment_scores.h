// The scores of one alignment call as its entry resolved them, and the one classification of
// the gap values that every route is chosen from.
#pragma once

#include <cstdint>

namespace tarnwick {

// Equal gap values are linear gaps; a positive value changes the engines that may run.
enum class GapModel : std::uint8_t { Linear, LinearPositive, Affine, AffinePositive };

struct AlignmentScores {
    std::int64_t match;
    std::int64_t mismatch;
    std::int64_t gap_open;
    std::int64_t gap_extend;
    std::uint32_t width; // the width asked for; 0 chooses it from the inputs

    GapModel gap_model() const {
        const bool positive = gap_open > 0 || gap_extend > 0;
        if (gap_open == gap_extend)
            return positive ? GapModel::LinearPositive : GapModel::Linear;
        return positive ? GapModel::AffinePositive : GapModel::Affine;
    }
};

inline bool is_linear(GapModel model) {
    return model == GapModel::Linear || model == GapModel::LinearPositive;
}

inline bool has_positive_gap(GapModel model) {
    return model == GapModel::LinearPositive || model == GapModel::AffinePositive;
}

} // namespace tarnwick
