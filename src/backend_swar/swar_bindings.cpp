// Python bindings of the SWAR prepared score classes.
#include "backend_swar/swar_bindings.h"

#include "backend_swar/swar_prepared_entries.h"
#include "module/prepared_bindings.h"

namespace tarnwick::backend_swar {

// Registers the SWAR prepared local linear score class through the shared binding template, giving
// it this backend's prepare function and its evaluator of a prepared state.
void bind_swar_prepared_farrar_score(nanobind::module_ &m) {
    bind_prepared_farrar_score_class<detail::PreparedSmithWatermanFarrarScore>(
        m, &swar_prepare_smith_waterman_farrar_score, &detail::swar_score_prepared);
}

void bind_swar_prepared_affine_score(nanobind::module_ &m) {
    // The same SWAR affine prepare function fills both prepare slots of the shared binder; local
    // and global evaluation each get a function of their own.
    bind_prepared_affine_score_class<detail::PreparedAffineScore>(
        m, &swar_prepare_affine_score, &swar_prepare_affine_score,
        &detail::swar_score_prepared_affine, &detail::swar_score_prepared_nw_affine);
}

} // namespace tarnwick::backend_swar
