// The per-instruction-set tables a native test can run on this processor.
#pragma once

#include <cstdio>
#include <vector>

#include "cpu/cpu_features.h"

namespace native_test {

template <class Table> struct IsaTable {
    const char *name;
    const Table *kernels;
};

// The AVX2 and AVX-512VL/256 tables this processor supports; the others are reported skipped.
template <class Table>
std::vector<IsaTable<Table>> supported_isa_tables(const Table &(*avx2)(),
                                                  const Table &(*avx10_256)()) {
    std::vector<IsaTable<Table>> tables;
    const tarnwick::CpuFeatures &f = tarnwick::cpu_features();
    if (f.avx2)
        tables.push_back({"avx2", &avx2()});
    else
        std::printf("  skipping avx2: not supported here\n");
    if (f.avx2 && tarnwick::has_avx512_bw_vl(f))
        tables.push_back({"avx10_256", &avx10_256()});
    else
        std::printf("  skipping avx10_256: AVX-512F/VL/BW not supported here\n");
    return tables;
}

} // namespace native_test
