"""The backend catalogue and processor detection of _cpu."""

import pytest

from tarnwick import _cpu

BackendKind = _cpu.BackendKind

NAMES = [
    "generic", "swar", "x86_sse41", "x86_avx2", "x86_avx512bwvl", "x86_avx10_256",
    "x86_avx10_512", "linux_aarch64_neon", "linux_aarch64_sve", "linux_aarch64_sve2",
    "macos_arm64_neon", "linux_loongarch64_lsx", "linux_loongarch64_lasx",
    "linux_powerpc64_vsx", "linux_riscv64_rvv",
]


def cpuinfo_flags():
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("flags"):
                return set(line.split(":", 1)[1].split())
    return set()


def expected_available():
    """Availability of the x86 kinds as far as /proc/cpuinfo can tell.

    Older kernels do not list AVX10, so its two kinds are taken from the probe and only
    checked for consistency with AVX-512F/VL/BW.
    """
    flags = cpuinfo_flags()
    bwvl = {"avx512f", "avx512vl", "avx512bw"} <= flags
    return {
        BackendKind.GENERIC: True,
        BackendKind.SWAR: True,
        BackendKind.X86_SSE41: "sse4_1" in flags,
        BackendKind.X86_AVX2: "avx2" in flags,
        BackendKind.X86_AVX512BWVL: bwvl,
        BackendKind.X86_AVX10_256: bwvl and _cpu.backend_is_available(BackendKind.X86_AVX10_256),
        BackendKind.X86_AVX10_512: bwvl and _cpu.backend_is_available(BackendKind.X86_AVX10_512),
    }


def test_module_has_no_docstring_and_plain_enum():
    assert _cpu.__doc__ is None
    assert [m.name for m in BackendKind] == [n.upper() for n in NAMES]
    assert [m.value for m in BackendKind] == list(range(15))
    assert not isinstance(BackendKind.SWAR, int)


def test_available_backends_lists_fifteen_records_in_value_order():
    records = _cpu.available_backends()
    assert [r.kind for r in records] == list(BackendKind)
    assert [r.name for r in records] == NAMES
    expected = expected_available()
    for r in records:
        assert r.compiled == (r.kind.value <= 6)
        assert r.available == expected.get(r.kind, False)
        assert r.available == _cpu.backend_is_available(r.kind)
    assert records[0].available and records[1].available


def test_detect_best_backend_walks_the_preference_order():
    expected = expected_available()
    order = [BackendKind.X86_AVX10_512, BackendKind.X86_AVX10_256, BackendKind.X86_AVX512BWVL,
             BackendKind.X86_AVX2, BackendKind.X86_SSE41]
    best = next((k for k in order if expected[k]), BackendKind.GENERIC)
    assert _cpu.detect_best_backend() == best
    assert _cpu.detect_best_backend() != BackendKind.SWAR


def test_avx10_kinds_need_avx512_bw_vl():
    for kind in (BackendKind.X86_AVX10_256, BackendKind.X86_AVX10_512):
        if _cpu.backend_is_available(kind):
            assert _cpu.backend_is_available(BackendKind.X86_AVX512BWVL)


def test_argument_conversion_and_refusals():
    assert _cpu.backend_is_available(1) is True
    assert _cpu.backend_is_available(BackendKind.LINUX_AARCH64_NEON) is False
    for bad in ("swar", 1.0, None, 99):
        with pytest.raises(TypeError):
            _cpu.backend_is_available(bad)
    with pytest.raises(TypeError):
        _cpu.BackendRecord()
    record = _cpu.available_backends()[3]
    with pytest.raises(AttributeError):
        record.name = "x"
