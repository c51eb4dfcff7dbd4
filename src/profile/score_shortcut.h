// The closed-form score a striped state stores: a score that follows from the three scores and
// the two sequences without dynamic programming (src/score/score_shortcuts.h decides).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwick {

// `known` says that `score` is the exact score; a declined shortcut holds {0, false}.
struct ScoreShortcut {
    std::int64_t score = 0;
    bool known = false;
};

// Both kinds for one pair: what a batch state stores per target, so that it answers local and
// global evaluations alike.
struct LinearShortcuts {
    ScoreShortcut local;
    ScoreShortcut global;
};

// The function a batch state builder asks for each target's two shortcuts, on channel codes.
using LinearShortcutsOf = LinearShortcuts (*)(const std::uint8_t *query, std::size_t m,
                                              const std::uint8_t *target, std::size_t n,
                                              std::int64_t match, std::int64_t mismatch,
                                              std::int64_t gap);

} // namespace tarnwick
