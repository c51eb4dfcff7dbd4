"""Import frames of the backend modules."""

import subprocess
import sys

import pytest

from conftest import BACKENDS, load_backend
from tarnwick import _cpu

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


def test_each_module_handles_only_its_own_objects():
    # Iterators of a module imported second are that module's own class, exposed as its
    # attribute, and exhausting them works whatever the import order.
    if not _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
        pytest.skip("processor cannot run the avx10_256 backend")
    code = (
        "import tarnwick._avx2 as a, tarnwick._avx10_256 as b\n"
        "for m in (b, a):\n"
        "    qs = [b'ab', b'ac', b'bc']\n"
        "    it = m.cdist_above_threshold(qs, qs, scorer=1, threshold=0.1)\n"
        "    assert type(it) is m._ThresholdIterator\n"
        "    assert len(list(it)) == 4 and next(it, None) is None\n"
        "assert a._ThresholdIterator is not b._ThresholdIterator\n"
        "print('ok')\n"
    )
    out = subprocess.run([sys.executable, "-W", "error", "-c", code], capture_output=True,
                         text=True, timeout=60)
    assert out.returncode == 0 and out.stdout.strip() == "ok", out.stderr


NDARRAY = "numpy.ndarray[dtype=int64, shape=(*)]"
# Every evaluate function of a prepared object: (name, class of its argument, result).
EVALUATORS = [
    ("_smith_waterman_affine_cigar_prepared", "_PreparedAffineCigar", "str"),
    ("_needleman_wunsch_affine_cigar_prepared", "_PreparedAffineCigar", "str"),
    ("_smith_waterman_farrar_score_prepared", "_PreparedSmithWatermanFarrarScore", "int"),
    ("_smith_waterman_affine_score_prepared", "_PreparedAffineScore", "int"),
    ("_smith_waterman_affine_farrar_score_prepared", "_PreparedAffineScore", "int"),
    ("_needleman_wunsch_affine_score_prepared", "_PreparedAffineScore", "int"),
    ("_smith_waterman_scores_prepared", "_PreparedScoreBatch", NDARRAY),
    ("_smith_waterman_farrar_scores_prepared", "_PreparedScoreBatch", NDARRAY),
    ("_needleman_wunsch_scores_prepared", "_PreparedScoreBatch", NDARRAY),
    ("_smith_waterman_affine_scores_prepared", "_PreparedAffineScoreBatch", NDARRAY),
    ("_smith_waterman_affine_farrar_scores_prepared", "_PreparedAffineScoreBatch", NDARRAY),
    ("_needleman_wunsch_affine_scores_prepared", "_PreparedAffineScoreBatch", NDARRAY),
]


@pytest.mark.parametrize("name", sorted(BACKENDS))
def test_evaluators_name_their_argument_class_with_the_module(name):
    module = load_backend(name)
    batches = hasattr(module, "_PreparedScoreBatch")
    bound = [e for e in EVALUATORS if batches or "Batch" not in e[1]]
    assert sorted(n for n in dir(module) if n.endswith("_prepared")) == sorted(e[0] for e in bound)
    for evaluator, cls, result in bound:
        first = getattr(module, evaluator).__doc__.splitlines()[0]
        assert first == f"{evaluator}(prepared: {module.__name__}.{cls}) -> {result}"
