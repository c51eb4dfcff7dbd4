// The prepared linear-gap score objects behind _PreparedSmithWatermanFarrarScore and
// _PreparedScoreBatch: a striped state of one instruction set and one lane width, owned
// through the functions of the code that built it, so the baseline binding code copies, moves,
// destroys and evaluates it without instantiating any vector code. Free of Python.
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/opaque_state.h"

namespace tarnwick {

// Evaluation of a one-target state: its local score.
struct PreparedScoreOps {
    std::int64_t (*local_score)(void *state);
};

// Evaluation of a batch state: one score per target, in target order, into out[0 .. count).
struct PreparedBatchOps {
    std::size_t (*target_count)(const void *state);
    void (*local_scores)(void *state, std::int64_t *out);
    void (*global_scores)(void *state, std::int64_t *out);
};

// What a maker hands back: a new state with its lifetime and evaluation functions. A plain
// record, so the makers of every instruction set return it without baseline code of their own.
template <class Evaluation> struct PreparedParts {
    const OpaqueStateOps *lifetime;
    const Evaluation *evaluation;
    void *state;
};

// One query against one target, local scores. Copies are deep, moves take the state over.
struct PreparedScore {
    explicit PreparedScore(PreparedParts<PreparedScoreOps> parts) noexcept
        : state(parts.lifetime, parts.state), ops(parts.evaluation) {}
    OpaqueState state;
    const PreparedScoreOps *ops;
};

// One query against many targets over one profile; local and global evaluation alike, each
// from its own closed-form scores.
struct PreparedScoreBatch {
    explicit PreparedScoreBatch(PreparedParts<PreparedBatchOps> parts) noexcept
        : state(parts.lifetime, parts.state), ops(parts.evaluation) {}
    OpaqueState state;
    const PreparedBatchOps *ops;
};

} // namespace tarnwick
