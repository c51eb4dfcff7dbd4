"""Backend fixture and Hypothesis profiles shared by the whole suite."""

import importlib
import importlib.machinery
import importlib.util
import os

import pytest
from hypothesis import HealthCheck, settings

# The backend fixture only hands out an imported module, so reusing it across examples is safe.
_HEALTH = [HealthCheck.too_slow, HealthCheck.function_scoped_fixture]
settings.register_profile(
    "ci",
    derandomize=True,
    deadline=None,
    max_examples=200,
    suppress_health_check=_HEALTH,
)
settings.register_profile(
    "dev",
    deadline=None,
    max_examples=100,
    suppress_health_check=[HealthCheck.function_scoped_fixture],
)
settings.load_profile(os.environ.get("HYPOTHESIS_PROFILE", "ci" if os.environ.get("CI") else "dev"))

from tarnwick import _cpu  # noqa: E402

# Backend name -> (importer, BackendKind whose availability decides whether it runs).
_RELAXED_AVX10 = os.environ.get("TARNWICK_RELAXED_AVX10")


def _load_relaxed():
    loader = importlib.machinery.ExtensionFileLoader("_avx10_256", _RELAXED_AVX10)
    module_spec = importlib.util.spec_from_file_location("_avx10_256", _RELAXED_AVX10,
                                                         loader=loader)
    module = importlib.util.module_from_spec(module_spec)
    loader.exec_module(module)
    return module


BACKENDS = {
    "avx2": (lambda: importlib.import_module("tarnwick._avx2"), _cpu.BackendKind.X86_AVX2),
    "avx10_256": (
        lambda: importlib.import_module("tarnwick._avx10_256"),
        _cpu.BackendKind.X86_AVX10_256,
    ),
    "swar": (lambda: importlib.import_module("tarnwick._swar"), _cpu.BackendKind.SWAR),
}
if _RELAXED_AVX10:
    BACKENDS["avx10_256_relaxed"] = (_load_relaxed, _cpu.BackendKind.X86_AVX512BWVL)

_loaded = {}


def load_backend(name):
    if name not in _loaded:
        importer, _ = BACKENDS[name]
        _loaded[name] = importer()
    return _loaded[name]


def backend_runs(name):
    return _cpu.backend_is_available(BACKENDS[name][1])


@pytest.fixture(params=sorted(BACKENDS))
def backend(request):
    """A backend module this processor can run; the others are skipped."""
    name = request.param
    if not backend_runs(name):
        pytest.skip(f"processor cannot run the {name} backend")
    return load_backend(name)


@pytest.fixture(params=sorted(n for n in BACKENDS if n != "swar"))
def vector_backend(request):
    """A backend module with vector kernels that this processor can run."""
    name = request.param
    if not backend_runs(name):
        pytest.skip(f"processor cannot run the {name} backend")
    return load_backend(name)


@pytest.fixture
def avx2():
    if not backend_runs("avx2"):
        pytest.skip("processor has no AVX2")
    return load_backend("avx2")


@pytest.fixture
def swar():
    return load_backend("swar")
