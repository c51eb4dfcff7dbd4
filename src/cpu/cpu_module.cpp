// The _cpu module: backend kinds, records and the best backend for this processor.
#include <nanobind/nanobind.h>
#include <nanobind/stl/vector.h>

#include "cpu/backend_catalogue.h"
#include "frame/thread_storage.h"

namespace nb = nanobind;

namespace tarnwick {

// claim_static_thread_storage runs before any type or function is registered. Every bound function
// reads cpu_features(), so its answers stay the same for the life of the process.
void define_cpu_module(nb::module_ m) {
    claim_static_thread_storage();
    // The Python names match the C++ enumerators one for one, so the values round-trip unchanged.
    nb::enum_<BackendKind>(m, "BackendKind")
        .value("GENERIC", BackendKind::GENERIC)
        .value("SWAR", BackendKind::SWAR)
        .value("X86_SSE41", BackendKind::X86_SSE41)
        .value("X86_AVX2", BackendKind::X86_AVX2)
        .value("X86_AVX512BWVL", BackendKind::X86_AVX512BWVL)
        .value("X86_AVX10_256", BackendKind::X86_AVX10_256)
        .value("X86_AVX10_512", BackendKind::X86_AVX10_512)
        .value("LINUX_AARCH64_NEON", BackendKind::LINUX_AARCH64_NEON)
        .value("LINUX_AARCH64_SVE", BackendKind::LINUX_AARCH64_SVE)
        .value("LINUX_AARCH64_SVE2", BackendKind::LINUX_AARCH64_SVE2)
        .value("MACOS_ARM64_NEON", BackendKind::MACOS_ARM64_NEON)
        .value("LINUX_LOONGARCH64_LSX", BackendKind::LINUX_LOONGARCH64_LSX)
        .value("LINUX_LOONGARCH64_LASX", BackendKind::LINUX_LOONGARCH64_LASX)
        .value("LINUX_POWERPC64_VSX", BackendKind::LINUX_POWERPC64_VSX)
        .value("LINUX_RISCV64_RVV", BackendKind::LINUX_RISCV64_RVV);

    // The record is exposed read-only. name builds a new str from the static table pointer on each
    // access.
    nb::class_<BackendRecord>(m, "BackendRecord")
        .def_prop_ro("kind", [](const BackendRecord &r) { return r.kind; })
        .def_prop_ro("name", [](const BackendRecord &r) { return nb::str(r.name); })
        .def_prop_ro("compiled", [](const BackendRecord &r) { return r.compiled; })
        .def_prop_ro("available", [](const BackendRecord &r) { return r.available; });

    // Takes no argument and always judges the processor that loaded the module.
    m.def("detect_best_backend", [] { return detect_best_backend(cpu_features()); });
    m.def(
        "backend_is_available",
        [](BackendKind kind) { return backend_is_available(kind, cpu_features()); },
        nb::arg("kind"));
    // Returns a fresh list of records on each call, converted through the nanobind vector caster.
    m.def("available_backends", [] { return available_backends(cpu_features()); });
}

} // namespace tarnwick

// The _cpu entry point only delegates to define_cpu_module.
NB_MODULE(_cpu, m) { tarnwick::define_cpu_module(m); }
