// Which alignment an engine computes: local (Smith-Waterman) or global (Needleman-Wunsch).
#pragma once

#include <cstdint>

namespace tarnwick {

enum class AlignmentKind : std::uint8_t { Local, Global };

// Calls f.template operator()<local>() with local true for a local alignment: the kind as the
// compile-time flag of the engine templates.
template <class F> decltype(auto) with_alignment_kind(AlignmentKind kind, F &&f) {
    if (kind == AlignmentKind::Local)
        return f.template operator()<true>();
    return f.template operator()<false>();
}

} // namespace tarnwick
