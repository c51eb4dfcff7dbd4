// Processor guard of the vector backends.
#include "frame/backend.h"
#include "frame/errors.h"

namespace tarnwick {

namespace {
// The Swar backend is active until set_active_backend replaces it.
Backend active{BackendId::Swar, true};
}

// Avx10_256 accepts AVX10.1 at 256 bits or, when accept_avx512 is set, AVX-512 BW with VL. Swar
// needs no feature.
bool backend_supported(BackendId id, const CpuFeatures &features, bool accept_avx512) {
    switch (id) {
    case BackendId::Avx2:
        return features.avx2;
    case BackendId::Avx10_256:
        return has_avx10_1_256(features) || (accept_avx512 && has_avx512_bw_vl(features));
    case BackendId::Swar:
        return true;
    }
    // Reached only by a value outside the enumerators.
    return false;
}

void raise_backend_unavailable(BackendId id) {
    switch (id) {
    case BackendId::Avx2:
        // raise_runtime_error never returns, so the cases need no break.
        raise_runtime_error("x86 AVX2 backend is not available on this machine");
    case BackendId::Avx10_256:
        raise_runtime_error("x86 AVX10.1 256-bit backend is not available on this machine");
    case BackendId::Swar:
        break;
    }
    // Swar and any value outside the enumerators end here.
    raise_runtime_error("unknown backend");
}

void check_backend(BackendId id, const CpuFeatures &features, bool accept_avx512) {
    if (!backend_supported(id, features, accept_avx512))
        raise_backend_unavailable(id);
}

void set_active_backend(const Backend &backend) { active = backend; }
const Backend &active_backend() { return active; }

} // namespace tarnwick
