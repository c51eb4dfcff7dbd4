// CPUID/XGETBV probe of the instruction sets the backends need.
#include "cpu/cpu_features.h"

#include <cpuid.h>

namespace tarnwick {
namespace {

struct CpuidRegs {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// Fills all four registers for one leaf and subleaf. Callers must check the highest leaf first, as
// probe_cpu_features does before leaves 1, 7 and 0x24.
CpuidRegs cpuid(unsigned leaf, unsigned subleaf) {
    CpuidRegs r;
    __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

// Joins EDX:EAX into one 64-bit value. It is called only when CPUID reports OSXSAVE, since xgetbv
// is undefined without it.
std::uint64_t read_xcr0() {
    std::uint32_t lo = 0, hi = 0;
    // xgetbv with ecx = 0; encoded as bytes so no -mxsave is needed.
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
}

// Example: bit(0x28, 3) is 1, because 0x28 >> 3 is 5 and 5 & 1 is 1.
bool bit(unsigned word, unsigned n) { return (word >> n) & 1u; }

} // namespace

// Returns early with every later field left false: all fields when leaf 1 is missing, and
// everything past sse41 when leaf 7 is missing.
CpuFeatures probe_cpu_features() {
    CpuFeatures f;
    const unsigned max_leaf = __get_cpuid_max(0, nullptr);
    if (max_leaf < 1)
        return f;
    const CpuidRegs l1 = cpuid(1, 0);
    const bool osxsave = bit(l1.ecx, 27);
    // Without OSXSAVE, xcr0 stays 0, so os_sse, os_avx and os_avx512 are all false.
    const std::uint64_t xcr0 = osxsave ? read_xcr0() : 0;
    const bool os_sse = (xcr0 & 0x2) != 0;
    const bool os_avx = (xcr0 & 0x6) == 0x6;      // XMM and YMM state
    const bool os_avx512 = (xcr0 & 0xe6) == 0xe6; // plus opmask, ZMM_Hi256, Hi16_ZMM

    // SSE4.1 counts when the OS enabled XMM state, or when OSXSAVE is absent and XCR0 cannot be
    // read at all.
    f.sse41 = bit(l1.ecx, 19) && (os_sse || !osxsave);
    if (max_leaf < 7)
        return f;
    const CpuidRegs l7 = cpuid(7, 0);
    const bool avx = bit(l1.ecx, 28) && os_avx;
    f.avx2 = avx && bit(l7.ebx, 5);
    // The AVX-512 flags stay false unless the OS enabled opmask and ZMM state, so a CPUID bit
    // alone is not enough.
    if (os_avx512) {
        f.avx512f = bit(l7.ebx, 16);
        f.avx512dq = bit(l7.ebx, 17);
        f.avx512bw = bit(l7.ebx, 30);
        f.avx512vl = bit(l7.ebx, 31);
    }
    // EAX of leaf 7 subleaf 0 is the highest valid subleaf, so subleaf 1 is read only when it
    // reports at least 1.
    const unsigned l7_subleaves = l7.eax;
    if (l7_subleaves >= 1 && os_avx512) {
        const CpuidRegs l71 = cpuid(7, 1);
        f.avx10 = bit(l71.edx, 19);
    }
    // The low byte of EBX is stored as avx10_version. The vector-length bits are read only once
    // AVX10 has been enumerated.
    if (f.avx10 && max_leaf >= 0x24) {
        const CpuidRegs l24 = cpuid(0x24, 0);
        f.avx10_version = l24.ebx & 0xff;
        f.avx10_256 = bit(l24.ebx, 17);
        f.avx10_512 = bit(l24.ebx, 18);
    }
    return f;
}

namespace {
// Dynamic initialisation runs once, when the shared object is loaded.
const CpuFeatures loaded_features = probe_cpu_features();
} // namespace

// Never probes again; every caller shares the one result computed at load.
const CpuFeatures &cpu_features() { return loaded_features; }

bool has_avx512_bw_vl(const CpuFeatures &f) { return f.avx512f && f.avx512vl && f.avx512bw; }

bool has_avx10_1_256(const CpuFeatures &f) {
    return has_avx512_bw_vl(f) && f.avx10 && f.avx10_version >= 1 && f.avx10_256;
}

bool has_avx10_1_512(const CpuFeatures &f) {
    return has_avx512_bw_vl(f) && f.avx10 && f.avx10_version >= 1 && f.avx10_512;
}

} // namespace tarnwick
