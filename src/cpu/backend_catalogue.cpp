// Backend catalogue: names, preference order and availability tests.
#include "cpu/backend_catalogue.h"

namespace tarnwick {

// One row per kind, in the order available_backends reports them; SWAR appears here but not in
// backend_preference_order, so detect_best_backend never returns it.
const BackendNameRow backend_name_table[15] = {
    {BackendKind::GENERIC, "generic"},
    {BackendKind::SWAR, "swar"},
    {BackendKind::X86_SSE41, "x86_sse41"},
    {BackendKind::X86_AVX2, "x86_avx2"},
    {BackendKind::X86_AVX512BWVL, "x86_avx512bwvl"},
    {BackendKind::X86_AVX10_256, "x86_avx10_256"},
    {BackendKind::X86_AVX10_512, "x86_avx10_512"},
    {BackendKind::LINUX_AARCH64_NEON, "linux_aarch64_neon"},
    {BackendKind::LINUX_AARCH64_SVE, "linux_aarch64_sve"},
    {BackendKind::LINUX_AARCH64_SVE2, "linux_aarch64_sve2"},
    {BackendKind::MACOS_ARM64_NEON, "macos_arm64_neon"},
    {BackendKind::LINUX_LOONGARCH64_LSX, "linux_loongarch64_lsx"},
    {BackendKind::LINUX_LOONGARCH64_LASX, "linux_loongarch64_lasx"},
    {BackendKind::LINUX_POWERPC64_VSX, "linux_powerpc64_vsx"},
    {BackendKind::LINUX_RISCV64_RVV, "linux_riscv64_rvv"},
};

// detect_best_backend takes the first entry that is both compiled and available, so earlier
// entries win; GENERIC ends the list.
const BackendKind backend_preference_order[14] = {
    BackendKind::X86_AVX10_512,
    BackendKind::X86_AVX10_256,
    BackendKind::X86_AVX512BWVL,
    BackendKind::X86_AVX2,
    BackendKind::X86_SSE41,
    BackendKind::LINUX_AARCH64_SVE2,
    BackendKind::LINUX_AARCH64_SVE,
    BackendKind::LINUX_AARCH64_NEON,
    BackendKind::MACOS_ARM64_NEON,
    BackendKind::LINUX_LOONGARCH64_LASX,
    BackendKind::LINUX_LOONGARCH64_LSX,
    BackendKind::LINUX_POWERPC64_VSX,
    BackendKind::LINUX_RISCV64_RVV,
    BackendKind::GENERIC,
};

// Compiled means an underlying enum value of at most 6; every other kind is reported as not
// compiled.
bool backend_is_compiled(BackendKind kind) { return static_cast<std::uint32_t>(kind) <= 6; }

// GENERIC and SWAR need no CPU feature; the x86 kinds read the detected flags, and any other kind
// is reported unavailable whatever the CPU.
bool backend_is_available(BackendKind kind, const CpuFeatures &f) {
    switch (kind) {
    case BackendKind::GENERIC:
    case BackendKind::SWAR:
        return true;
    case BackendKind::X86_SSE41:
        return f.sse41;
    case BackendKind::X86_AVX2:
        return f.avx2;
    case BackendKind::X86_AVX512BWVL:
        return has_avx512_bw_vl(f);
    case BackendKind::X86_AVX10_256:
        return has_avx10_1_256(f);
    case BackendKind::X86_AVX10_512:
        return has_avx10_1_512(f);
    default:
        return false;
    }
}

BackendKind detect_best_backend(const CpuFeatures &f) {
    for (BackendKind kind : backend_preference_order) {
        if (!backend_is_compiled(kind))
            continue;
        if (backend_is_available(kind, f))
            return kind;
    }
    // Reached only if no listed kind passes both tests.
    return BackendKind::GENERIC;
}

// Every table row yields one record, including kinds not compiled; available requires compiled
// first, so the CPU test runs only for compiled kinds. The reserve of 15 matches the table length.
std::vector<BackendRecord> available_backends(const CpuFeatures &f) {
    std::vector<BackendRecord> records;
    records.reserve(15);
    for (const BackendNameRow &row : backend_name_table) {
        const bool compiled = backend_is_compiled(row.kind);
        records.push_back(
            {row.kind, row.name, compiled, compiled && backend_is_available(row.kind, f)});
    }
    return records;
}

} // namespace tarnwick
