// Binding groups of the alignment classes and functions, called by the module body in order.
#pragma once

#include <nanobind/nanobind.h>

namespace tarnwick {

// AlignmentResult, AlignmentPath, _PreparedAffineCigar.
void bind_alignment_classes(nanobind::module_ &m);
// smith_waterman_path, smith_waterman_path_info, smith_waterman_cigar,
// _smith_waterman_cigar_digest.
void bind_local_alignment_paths(nanobind::module_ &m);
// _smith_waterman_affine_checkpointed_cigar.
void bind_local_checkpointed_cigar(nanobind::module_ &m);
// _prepare_smith_waterman_affine_cigar, _smith_waterman_affine_cigar_prepared.
void bind_local_prepared_cigar(nanobind::module_ &m);
// smith_waterman_trace_cigar.
void bind_local_trace_cigar(nanobind::module_ &m);
// smith_waterman_trade_cigar.
void bind_local_trade_cigar(nanobind::module_ &m);
// needleman_wunsch_path, needleman_wunsch_path_info, needleman_wunsch_cigar,
// _needleman_wunsch_cigar_digest.
void bind_global_alignment_paths(nanobind::module_ &m);
// _needleman_wunsch_affine_checkpointed_cigar.
void bind_global_checkpointed_cigar(nanobind::module_ &m);
// _prepare_needleman_wunsch_affine_cigar, _needleman_wunsch_affine_cigar_prepared.
void bind_global_prepared_cigar(nanobind::module_ &m);
// needleman_wunsch_trace_cigar, needleman_wunsch_trade_cigar.
void bind_global_trace_cigars(nanobind::module_ &m);

} // namespace tarnwick
