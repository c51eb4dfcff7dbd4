// The backend kinds this package knows and which of them this processor runs.
#pragma once

#include <cstdint>
#include <vector>

#include "cpu/cpu_features.h"

namespace tarnwick {

enum class BackendKind : std::int32_t {
    GENERIC = 0,
    SWAR = 1,
    X86_SSE41 = 2,
    X86_AVX2 = 3,
    X86_AVX512BWVL = 4,
    X86_AVX10_256 = 5,
    X86_AVX10_512 = 6,
    LINUX_AARCH64_NEON = 7,
    LINUX_AARCH64_SVE = 8,
    LINUX_AARCH64_SVE2 = 9,
    MACOS_ARM64_NEON = 10,
    LINUX_LOONGARCH64_LSX = 11,
    LINUX_LOONGARCH64_LASX = 12,
    LINUX_POWERPC64_VSX = 13,
    LINUX_RISCV64_RVV = 14,
};

struct BackendNameRow {
    BackendKind kind;
    const char *name;
};

struct BackendRecord {
    BackendKind kind;
    const char *name; // points into backend_name_table, not owned
    bool compiled;
    bool available;
};

extern const BackendNameRow backend_name_table[15];
extern const BackendKind backend_preference_order[14];

// Kinds 0 to 6 are the ones an x86-64 build compiles.
bool backend_is_compiled(BackendKind kind);
bool backend_is_available(BackendKind kind, const CpuFeatures &features);
BackendKind detect_best_backend(const CpuFeatures &features);
std::vector<BackendRecord> available_backends(const CpuFeatures &features);

} // namespace tarnwick
