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

struct Backend {
    BackendId id;
    bool available;  // the guard's verdict, fixed when the module loads
    // Four-targets-per-vector metric kernels of the backend's instruction set; null for _swar.
    const ManyTargetKernels *many_target = nullptr;
    // Linear-gap alignment score engines; null for _swar.
    const ScoreEngines *score = nullptr;
    // Striped affine score engines (src/score/affine_score_engines.h); null for _swar.
    const AffineScoreEngines *affine_score = nullptr;
    // Score-first masked and striped affine tracebacks (src/traceback/traceback_engines.h);
    // only _avx2 has them, the others trace on the full-matrix engines.
    const TracebackEngines *traceback = nullptr;
    // Banded vector fills of the global linear CIGARs and paths
    // (src/cigar/banded_linear_engines.h); null for _swar, which keeps the scalar fills.
    const BandedLinearEngines *banded_linear = nullptr;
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
