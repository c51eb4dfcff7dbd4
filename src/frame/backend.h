// The backend a module was built for, and its processor guard.
#pragma once

#include "cpu/cpu_features.h"

namespace tarnwick {

// Engine tables of a backend, each declared by the subsystem that provides it.
struct ManyTargetKernels;
struct ScoreEngines;
struct AffineScoreEngines;
struct TracebackEngines;
struct BandedLinearEngines;

enum class BackendId { Avx2, Avx10_256, Swar };

// What a backend has beyond its engine tables; routes ask these, never the backend's name.
struct BackendCapabilities {
    // One profile for a query and all its targets: lists with no positive gap value scored as
    // one batch, and the prepared batch objects.
    bool batch_states = false;
    // Equal gap values score on the generic tokens for every sign of the gap, so no limit of
    // 256 symbols applies.
    bool token_linear_scores = false;
    // The all-pairs functions compute; without it they resolve the scorer and raise
    // NotImplementedError.
    bool cdist = false;
};

// A null table means the backend lacks those engines and routes take the shared ones.
struct Backend {
    BackendId id;
    bool available; // the guard's verdict, fixed when the module loads
    // Four-targets-per-vector metric kernels of the backend's instruction set.
    const ManyTargetKernels *many_target = nullptr;
    // Linear-gap alignment score engines (src/score/score_engines.h).
    const ScoreEngines *score = nullptr;
    // Affine score engines (src/score/affine_score_engines.h).
    const AffineScoreEngines *affine_score = nullptr;
    // Score-first masked and striped affine tracebacks (src/traceback/traceback_engines.h);
    // without them paths and CIGARs come from the full-matrix engines.
    const TracebackEngines *traceback = nullptr;
    // Banded vector fills of the global linear CIGARs and paths
    // (src/cigar/banded_linear_engines.h); without them the scalar fills run.
    const BandedLinearEngines *banded_linear = nullptr;
    BackendCapabilities has{};
};

// Whether this processor runs the backend; `accept_avx512` relaxes the AVX10.1/256
// test to AVX-512F/VL/BW for development builds.
bool backend_supported(BackendId id, const CpuFeatures &features, bool accept_avx512);

// Raises the backend's RuntimeError when `features` lack what it needs.
void check_backend(BackendId id, const CpuFeatures &features, bool accept_avx512);

[[noreturn]] void raise_backend_unavailable(BackendId id);

// Set once by the module body; each backend module links its own copy.
void set_active_backend(const Backend &backend);
const Backend &active_backend();

inline void ensure_backend_available() {
    const Backend &backend = active_backend();
    if (!backend.available)
        raise_backend_unavailable(backend.id);
}

} // namespace tarnwick
