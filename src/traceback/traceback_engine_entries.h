// The entries of one instruction set's TracebackEngines table: declarations here, definitions
// in the engine headers, each instantiated in a backend file of its own. Requires TARNWICK_ISA.
#pragma once

#include <cstdint>

#include "frame/alignment_path.h"
#include "frame/channel_codes.h"
#include "traceback/traceback_engines.h"

#ifndef TARNWICK_ISA
#error "define TARNWICK_ISA (the per-instruction-set namespace) first"
#endif

namespace tarnwick::TARNWICK_ISA {

template <class Ops>
bool sw_score_first_masked_cigar_by_width(const FarrarPair &pair, std::int64_t match,
                                          std::int64_t mismatch, std::int64_t gap,
                                          ScoredCigar &out);

template <class Ops, bool local>
bool affine_striped_traceback_by_width(const FarrarPair &pair, std::int64_t match,
                                       std::int64_t mismatch, std::int64_t gap_open,
                                       std::int64_t gap_extend, AlignmentPath &out);

template <class Ops> constexpr TracebackEngines make_traceback_engines() {
    return {&sw_score_first_masked_cigar_by_width<Ops>,
            &affine_striped_traceback_by_width<Ops, true>,
            &affine_striped_traceback_by_width<Ops, false>};
}

} // namespace tarnwick::TARNWICK_ISA
