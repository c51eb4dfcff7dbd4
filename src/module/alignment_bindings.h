// Binding groups of the alignment classes and functions, called by the module body in order.
#pragma once

#include <nanobind/nanobind.h>

#include "traceback/alignment_kind.h"

namespace tarnwick {

// AlignmentResult, AlignmentPath, _PreparedAffineCigar.
void bind_alignment_classes(nanobind::module_ &m);
// The functions of one kind, local (smith_waterman_…) or global (needleman_wunsch_…), in this
// order: score, scores, path, path_info, cigar, _cigar_digest, _affine_checkpointed_cigar,
// _prepare_…_affine_cigar, _…_affine_cigar_prepared, trace_cigar, trade_cigar.
void bind_alignment_functions(nanobind::module_ &m, AlignmentKind kind);

} // namespace tarnwick
