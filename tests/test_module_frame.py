"""Import frames of the backend modules."""

import subprocess
import sys

import pytest

from conftest import load_backend

DOCS = {
    "avx2": "x86 AVX2 alignment backend.",
    "avx10_256": "x86 AVX10.1 256-bit alignment backend.",
    "avx10_256_relaxed": "x86 AVX10.1 256-bit alignment backend.",
    "swar": "64-bit SWAR Farrar alignment backend.",
}


@pytest.mark.parametrize("name", ["avx2", "avx10_256", "swar"])
def test_every_backend_imports_on_any_processor(name):
    # Import runs no vector code, so even the modules this processor cannot run load.
    module = load_backend(name)
    assert module.__doc__ == DOCS[name]


def test_docstring_of_fixture_backend(backend):
    assert backend.__doc__ in DOCS.values()


def test_modules_import_together_in_a_fresh_interpreter():
    code = (
        "import tarnwick._avx2 as a, tarnwick._avx10_256 as b, tarnwick._swar as c, "
        "tarnwick._cpu as d; print(a.__doc__, b.__doc__, c.__doc__, d.__doc__, sep='|')"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    assert out.stdout.strip() == "|".join(
        [DOCS["avx2"], DOCS["avx10_256"], DOCS["swar"], "None"]
    )
