// Processor features probed once at load, shared by the backend guards and the catalogue.
#pragma once

#include <cstdint>

namespace tarnwick {

struct CpuFeatures {
    bool sse41 = false;
    bool avx2 = false;
    bool avx512f = false;
    bool avx512vl = false;
    bool avx512bw = false;
    bool avx512dq = false;
    bool avx10 = false; // AVX10 is enumerated (leaf 7 subleaf 1, EDX bit 19)
    std::uint32_t avx10_version = 0;
    bool avx10_256 = false; // AVX10 with 256-bit vectors (leaf 0x24, EBX bit 17)
    bool avx10_512 = false; // AVX10 with 512-bit vectors (leaf 0x24, EBX bit 18)
};

// Reads CPUID and XGETBV; a feature counts only when the OS enabled its register state.
CpuFeatures probe_cpu_features();

// The features of this processor, probed once when the module was loaded.
const CpuFeatures &cpu_features();

bool has_avx512_bw_vl(const CpuFeatures &f);
bool has_avx10_1_256(const CpuFeatures &f);
bool has_avx10_1_512(const CpuFeatures &f);

} // namespace tarnwick
