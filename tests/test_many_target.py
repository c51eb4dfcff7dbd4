"""One query against many targets for Levenshtein, restricted Damerau-Levenshtein, Jaro and
Jaro-Winkler, and extract: every array and top-k function against its pair function on both
the kernel and the per-target path, the order of the argument checks, the lock released on
large calls, and the module surface."""

import math
import random
import subprocess
import sys
import threading
import time

import numpy as np
import pytest
from hypothesis import given, strategies as st

import reference as ref

INT_ARRAY = "numpy.ndarray[dtype=int64, shape=(*)]"
FLOAT_ARRAY = "numpy.ndarray[dtype=float64, shape=(*)]"
CUTOFF = "score_cutoff: object = None"
WINKLER = "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, prefix_cap: int = 4"
TOP_K = "(query: object, targets: object, k: int = 5) -> list"
SIGNATURES = {
    "levenshtein_scores": f"(query: object, targets: object, {CUTOFF}) -> {INT_ARRAY}",
    "levenshtein_normalized_scores": f"(query: object, targets: object, {CUTOFF}) -> "
    + FLOAT_ARRAY,
    "damerau_levenshtein_scores": f"(query: object, targets: object) -> {INT_ARRAY}",
    "damerau_levenshtein_normalized_scores": f"(query: object, targets: object) -> {FLOAT_ARRAY}",
    "jaro_similarities": f"(query: object, targets: object) -> {FLOAT_ARRAY}",
    "jaro_winkler_similarities": f"(query: object, targets: object, *, {WINKLER}) -> "
    + FLOAT_ARRAY,
    "levenshtein_top_k": TOP_K,
    "levenshtein_normalized_top_k": TOP_K,
    "damerau_levenshtein_top_k": TOP_K,
    "damerau_levenshtein_normalized_top_k": TOP_K,
    "jaro_top_k": TOP_K,
    "jaro_winkler_top_k": f"(query: object, targets: object, *, k: int = 5, {WINKLER}) -> list",
    "extract": "(query: object, targets: object, *, scorer: int, k: int = 5) -> list",
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_rendered_signatures(backend, name):
    assert getattr(backend, name).__doc__ == name + SIGNATURES[name]


def test_fixed_values(backend):
    out = backend.levenshtein_scores(b"abc", [b"abc", b"abd", b"", b"xyzw", b"ab"])
    assert out.dtype == np.int64 and out.tolist() == [0, 1, 3, 4, 1]
    assert backend.damerau_levenshtein_scores(b"ca", [b"abc", b"ac"]).tolist() == [3, 1]
    assert backend.damerau_levenshtein_scores(b"ab", [b"ba"]).tolist() == [1]
    targets = [b"MARHTA", b"", b"MARTHA"]
    jaro = backend.jaro_similarities(b"MARTHA", targets)
    assert jaro.dtype == np.float64
    assert jaro.tolist() == [backend.jaro_similarity(b"MARTHA", t) for t in targets]
    assert jaro.tolist()[1:] == [0.0, 1.0]
    # A byte value and the code point of the same number are one symbol.
    assert backend.levenshtein_scores(b"caf\xe9", ["caf\u00e9"]).tolist() == [0]
    assert backend.jaro_similarities("caf\u00e9", [b"caf\xe9"]).tolist() == [1.0]


CUTOFF_CASES = [
    # (query, targets, cutoff, distances)
    (b"abc", [b"abc", b"abd", b"xyz"], 0, [0, 1, 1]),
    (b"abc", [b"abc", b"abd", b"xyz"], -1, [0, 1, 3]),
    (b"abcd", [b"wxyz", b"abcx"], 2, [3, 1]),
    (b"abcd", [b"wxyz"], 4, [4]),
    # An empty target gives the query length, an empty query every target length, uncapped.
    (b"abcdef", [b""], 1, [6]),
    (b"", [b"abcdef", b"ab"], 1, [6, 2]),
]


@pytest.mark.parametrize("query,targets,cutoff,distances", CUTOFF_CASES)
def test_cutoffs(backend, query, targets, cutoff, distances):
    assert backend.levenshtein_scores(query, targets, cutoff).tolist() == distances
    normalized = backend.levenshtein_normalized_scores(query, targets, score_cutoff=cutoff)
    assert normalized.tolist() == [
        backend.levenshtein_normalized_score(query, t, cutoff) for t in targets
    ]


def test_empty_targets(backend):
    for name, dtype in [("levenshtein_scores", np.int64), ("damerau_levenshtein_scores", np.int64),
                        ("levenshtein_normalized_scores", np.float64),
                        ("jaro_similarities", np.float64),
                        ("jaro_winkler_similarities", np.float64)]:
        out = getattr(backend, name)(b"abc", iter([]))
        assert out.dtype == dtype and out.shape == (0,)
    for name in ["levenshtein_top_k", "damerau_levenshtein_normalized_top_k", "jaro_top_k",
                 "jaro_winkler_top_k"]:
        assert getattr(backend, name)(b"abc", []) == []
    assert backend.extract(b"abc", [], scorer=7) == []


# Lengths around the word boundaries of the kernels: Levenshtein takes 1 to 256 bytes,
# restricted Damerau-Levenshtein 1 to 64, Jaro 0 to 256; the rest go target by target.
QUERY_LENGTHS = [0, 1, 63, 64, 65, 128, 129, 192, 193, 256, 257]


@st.composite
def byte_string(draw, length):
    return bytes(draw(st.lists(st.sampled_from(b"abcd\xe9"), min_size=length, max_size=length)))


@st.composite
def near(draw, query):
    """A target a few edits from the query (so cutoffs and prefixes matter), or unrelated."""
    if not query or draw(st.booleans()):
        return draw(byte_string(draw(st.sampled_from([0, 1, 5, 64, 65, 200, 257]))))
    out = bytearray(query)
    for _ in range(draw(st.integers(0, 6))):
        i = draw(st.integers(0, len(out)))
        op = draw(st.sampled_from("isd"))
        c = draw(st.sampled_from(b"abcdz"))
        if op == "i":
            out[i:i] = bytes([c])
        elif i < len(out):
            if op == "s":
                out[i] = c
            else:
                del out[i]
    return bytes(out)


def as_kind(target, kind):
    """bytes, one-byte str, or (to force the per-target path) a list of the byte values."""
    if kind == "str":
        return target.decode("latin-1")
    if kind == "items":
        return list(target)
    return target


@st.composite
def many_target_inputs(draw):
    query = draw(byte_string(draw(st.sampled_from(QUERY_LENGTHS))))
    if draw(st.booleans()):
        query = query.decode("latin-1")
    count = draw(st.sampled_from([0, 1, 2, 3, 4, 5, 9]))
    targets = [draw(near(query if isinstance(query, bytes) else query.encode("latin-1")))
               for _ in range(count)]
    kinds = draw(st.lists(st.sampled_from(["bytes", "str"]), min_size=count, max_size=count))
    if count and draw(st.integers(0, 3)) == 0:
        kinds[draw(st.integers(0, count - 1))] = "items"
    return query, [as_kind(t, k) for t, k in zip(targets, kinds)]


cutoffs = st.one_of(st.none(), st.just(-1), st.integers(0, 8), st.integers(9, 300))
winkler = st.fixed_dictionaries({
    "prefix_weight": st.sampled_from([0.1, 0.25, 0.5, -0.1]),
    "prefix_threshold": st.sampled_from([0.7, 0.0, math.nan]),
    "prefix_cap": st.sampled_from([0, 4, 10]),
})


def expected_scores(backend, query, targets, cutoff, jw):
    """(array function, values of its pair function, larger is better) for every form."""
    pairs = {
        "levenshtein_scores": [backend.levenshtein_score(query, t, cutoff) for t in targets],
        "levenshtein_normalized_scores":
            [backend.levenshtein_normalized_score(query, t, cutoff) for t in targets],
        "damerau_levenshtein_scores":
            [backend.damerau_levenshtein_score(query, t) for t in targets],
        "damerau_levenshtein_normalized_scores":
            [backend.damerau_levenshtein_normalized_score(query, t) for t in targets],
        "jaro_similarities": [backend.jaro_similarity(query, t) for t in targets],
        "jaro_winkler_similarities":
            [backend.jaro_winkler_similarity(query, t, **jw) for t in targets],
    }
    return pairs


def same(values, expected):
    # Exactly equal, floats included (NaN never arises here).
    return len(values) == len(expected) and all(
        type(a) is type(b) and a == b for a, b in zip(values, expected))


@given(data=many_target_inputs(), cutoff=cutoffs, jw=winkler)
def test_arrays_equal_the_pair_functions(backend, data, cutoff, jw):
    query, targets = data
    expected = expected_scores(backend, query, targets, cutoff, jw)
    arrays = {
        "levenshtein_scores": backend.levenshtein_scores(query, targets, cutoff),
        "levenshtein_normalized_scores":
            backend.levenshtein_normalized_scores(query, tuple(targets), cutoff),
        "damerau_levenshtein_scores": backend.damerau_levenshtein_scores(query, targets),
        "damerau_levenshtein_normalized_scores":
            backend.damerau_levenshtein_normalized_scores(query, iter(targets)),
        "jaro_similarities": backend.jaro_similarities(query, targets),
        "jaro_winkler_similarities":
            backend.jaro_winkler_similarities(query, (t for t in targets), **jw),
    }
    for name, out in arrays.items():
        assert out.shape == (len(targets),)
        assert same(out.tolist(), expected[name]), name


TOP_K_FORMS = [
    # (top-k function, array it ranks, larger is better)
    ("levenshtein_top_k", "levenshtein_scores", False),
    ("levenshtein_normalized_top_k", "levenshtein_normalized_scores", True),
    ("damerau_levenshtein_top_k", "damerau_levenshtein_scores", False),
    ("damerau_levenshtein_normalized_top_k", "damerau_levenshtein_normalized_scores", True),
    ("jaro_top_k", "jaro_similarities", True),
    ("jaro_winkler_top_k", "jaro_winkler_similarities", True),
]


@given(data=many_target_inputs(), k=st.integers(0, 10), jw=winkler)
def test_top_k_equal_the_heap_of_the_pair_values(backend, data, k, jw):
    query, targets = data
    expected = expected_scores(backend, query, targets, None, jw)
    for top_k, array, larger in TOP_K_FORMS:
        if top_k == "jaro_winkler_top_k":
            out = backend.jaro_winkler_top_k(query, iter(targets), k=k, **jw)
        else:
            out = getattr(backend, top_k)(query, targets, k)
        values = expected[array]
        assert [i for _, _, i in out] == ref.top_k_heap_order(values, k, larger), top_k
        assert all(t is targets[i] and same([s], [values[i]]) for t, s, i in out), top_k


# extract's scorer ids and the top-k functions they stand for.
EXTRACT_IDS = [
    "levenshtein_top_k", "levenshtein_normalized_top_k", "damerau_levenshtein_top_k",
    "damerau_levenshtein_normalized_top_k", "hamming_top_k", "hamming_normalized_top_k",
    "jaro_top_k", "jaro_winkler_top_k", "indel_top_k", "indel_normalized_top_k",
    "true_damerau_levenshtein_top_k", "true_damerau_levenshtein_normalized_top_k",
]


@st.composite
def extract_inputs(draw):
    m = draw(st.sampled_from([0, 1, 5, 64, 65, 257]))
    query = draw(byte_string(m))
    equal = draw(st.booleans())  # Hamming needs every target as long as the query
    count = draw(st.integers(0, 7))
    targets = [draw(byte_string(m)) if equal else draw(near(query)) for _ in range(count)]
    if count and draw(st.booleans()):
        targets[-1] = list(targets[-1])
    return query, targets, equal


@given(data=extract_inputs(), k=st.integers(0, 8))
def test_extract_equals_the_top_k_function_of_each_id(backend, data, k):
    query, targets, equal = data
    for scorer, name in enumerate(EXTRACT_IDS):
        if "hamming" in name and not equal:
            continue
        expected = getattr(backend, name)(query, targets, k=k)
        assert backend.extract(query, targets, scorer=scorer, k=k) == expected, name
        assert backend.extract(query, iter(targets), scorer=scorer, k=k) == expected, name


def test_winkler_boost_is_not_clamped(backend):
    out = backend.jaro_winkler_similarities(b"abcdx", [b"abcdy", b"zzzzz"], prefix_weight=0.5)
    j = backend.jaro_similarity(b"abcdx", b"abcdy")
    assert out.tolist() == [2 * (1 - j) + j, 0.0] and out[0] > 1.0
    assert backend.extract(b"abcdx", [b"abcdy"], scorer=7)[0][1] == 0.4 * (1 - j) + j


ERRORS = [
    # (function, args, kwargs, exception, text); text None: nanobind's argument-matching error.
    ("levenshtein_scores", (b"a", 5), {}, TypeError,
     "targets must be a sequence of target sequences"),
    ("levenshtein_scores", (b"a", 5, 1.5), {}, RuntimeError, "std::bad_cast"),
    ("levenshtein_normalized_scores", (b"a", [b"a"], "x"), {}, RuntimeError, "std::bad_cast"),
    ("damerau_levenshtein_top_k", (b"a", None), {}, TypeError,
     "targets must be a sequence of target sequences"),
    ("jaro_top_k", (b"a", 3.0), {}, TypeError, "targets must be a sequence of target sequences"),
    ("levenshtein_top_k", (b"a", [b"a"], -1), {}, TypeError, None),
    ("jaro_winkler_top_k", (b"a", [b"a"], 3), {}, TypeError, None),
    ("jaro_winkler_similarities", (b"a", [b"a"], 0.1), {}, TypeError, None),
    ("jaro_winkler_similarities", (b"a", [b"a"]), {"prefix_cap": -1}, TypeError, None),
    ("extract", (b"a", [b"a"]), {}, TypeError, None),
    ("extract", (b"a", [b"a"], 0), {}, TypeError, None),
    ("extract", (b"a", [b"a"]), {"scorer": 2**31}, TypeError, None),
    ("extract", (b"a", [b"a"]), {"scorer": 0, "k": -1}, TypeError, None),
    ("extract", (b"a", [b"a"]), {"scorer": -1}, ValueError, "unknown Scorer value"),
    ("extract", (b"a", [b"a"]), {"scorer": 12}, ValueError, "unknown Scorer value"),
    # The targets are read before the id is checked.
    ("extract", (b"a", 5), {"scorer": 12}, TypeError,
     "targets must be a sequence of target sequences"),
    ("extract", (b"abc", [b"ab"]), {"scorer": 4}, ValueError,
     "Hamming requires equal-length inputs (target index 0 has length 2, query has length 3)"),
    ("levenshtein_scores", (b"abc", [b"ab", "ab\u010d"]), {}, TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
]


@pytest.mark.parametrize("name,args,kwargs,exc,text", ERRORS)
def test_error_table(backend, name, args, kwargs, exc, text):
    with pytest.raises(exc) as info:
        getattr(backend, name)(*args, **kwargs)
    if text is None:
        assert "incompatible function arguments" in str(info.value)
    else:
        assert str(info.value) == text


def test_k_positions(backend):
    ts = [b"ab", b"abc", b"x"]
    assert backend.jaro_top_k(b"abc", ts, 1) == backend.jaro_top_k(b"abc", ts, k=1)
    assert backend.levenshtein_top_k(b"abc", ts, 1) == [(b"abc", 0, 1)]
    assert backend.jaro_winkler_top_k(b"abc", ts, k=1) == [(b"abc", 1.0, 1)]
    assert backend.extract(query=b"abc", targets=ts, scorer=0, k=1) == [(b"abc", 0, 1)]


def test_large_calls_let_other_threads_run(vector_backend):
    """While levenshtein_scores runs the kernel without the lock, a Python thread keeps
    counting; the call must take a good share of the time it would take the thread to count
    that far alone."""
    query = bytes(range(64))
    blob = random.Random(5).randbytes(1_000_000)
    targets = [blob[i:i + 150] for i in range(0, 900_000, 3)]
    count = 0
    stop = False

    def counter():
        nonlocal count
        while not stop:
            count += 1

    thread = threading.Thread(target=counter)
    thread.start()
    try:
        time.sleep(0.05)
        before, start = count, time.perf_counter()
        vector_backend.levenshtein_scores(query, targets)
        during, elapsed = count - before, time.perf_counter() - start
        before, start = count, time.perf_counter()
        time.sleep(elapsed)
        alone = (count - before) / (time.perf_counter() - start) * elapsed
    finally:
        stop = True
        thread.join()
    assert during > 0.25 * alone, (during, alone, elapsed)


# The binding order of the whole surface: the alignment classes and functions, the metrics'
# pair and array forms, the top-k forms, extract and the all-pairs functions.
BINDING_ORDER = """
AlignmentResult AlignmentPath _PreparedAffineCigar smith_waterman_score smith_waterman_scores
smith_waterman_path smith_waterman_path_info smith_waterman_cigar _smith_waterman_cigar_digest
_smith_waterman_affine_checkpointed_cigar _prepare_smith_waterman_affine_cigar
_smith_waterman_affine_cigar_prepared smith_waterman_trace_cigar smith_waterman_trade_cigar
smith_waterman_farrar_score smith_waterman_farrar_scores _PreparedSmithWatermanFarrarScore
_prepare_smith_waterman_farrar_score _smith_waterman_farrar_score_prepared _PreparedAffineScore
_prepare_smith_waterman_affine_score _smith_waterman_affine_score_prepared
_prepare_smith_waterman_affine_farrar_score _smith_waterman_affine_farrar_score_prepared
_prepare_needleman_wunsch_affine_score _needleman_wunsch_affine_score_prepared
_PreparedScoreBatch _prepare_smith_waterman_scores _smith_waterman_scores_prepared
_prepare_smith_waterman_farrar_scores _smith_waterman_farrar_scores_prepared
_prepare_needleman_wunsch_scores _needleman_wunsch_scores_prepared _PreparedAffineScoreBatch
_prepare_smith_waterman_affine_scores _smith_waterman_affine_scores_prepared
_prepare_smith_waterman_affine_farrar_scores _smith_waterman_affine_farrar_scores_prepared
_prepare_needleman_wunsch_affine_scores _needleman_wunsch_affine_scores_prepared
needleman_wunsch_score needleman_wunsch_scores needleman_wunsch_path needleman_wunsch_path_info
needleman_wunsch_cigar _needleman_wunsch_cigar_digest _needleman_wunsch_affine_checkpointed_cigar
_prepare_needleman_wunsch_affine_cigar _needleman_wunsch_affine_cigar_prepared
needleman_wunsch_trace_cigar needleman_wunsch_trade_cigar
levenshtein_score levenshtein_normalized_score levenshtein_scores levenshtein_normalized_scores
damerau_levenshtein_score damerau_levenshtein_normalized_score damerau_levenshtein_scores
damerau_levenshtein_normalized_scores hamming_score hamming_normalized_score hamming_scores
hamming_normalized_scores indel_score indel_normalized_score indel_scores
indel_normalized_scores true_damerau_levenshtein_score true_damerau_levenshtein_normalized_score
true_damerau_levenshtein_scores true_damerau_levenshtein_normalized_scores jaro_similarity
jaro_winkler_similarity jaro_similarities jaro_winkler_similarities levenshtein_top_k
levenshtein_normalized_top_k damerau_levenshtein_top_k damerau_levenshtein_normalized_top_k
hamming_top_k hamming_normalized_top_k indel_top_k indel_normalized_top_k
true_damerau_levenshtein_top_k true_damerau_levenshtein_normalized_top_k jaro_top_k
jaro_winkler_top_k smith_waterman_top_k extract _register_scorer cdist _ThresholdIterator
cdist_above_threshold cdist_top_k
""".split()
# The prepared batch classes and their functions, _avx2 only.
BATCH_ONLY = set(BINDING_ORDER[BINDING_ORDER.index("_PreparedScoreBatch"):
                               BINDING_ORDER.index("needleman_wunsch_score")])
UNBOUND = {
    "tarnwick._avx2": set(),
    "tarnwick._avx10_256": BATCH_ONLY,
    # _swar has the surface of _avx10_256: no batch objects.
    "tarnwick._swar": BATCH_ONLY,
}


@pytest.mark.parametrize("module", ["tarnwick._avx2", "tarnwick._avx10_256", "tarnwick._swar"])
def test_module_surface_in_binding_order(module):
    # A fresh interpreter, so that the module is the first to bind each class.
    code = (f"import {module} as m; "
            "print(*[k for k in vars(m) if not k.startswith('__')])")
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                         check=True)
    assert out.stdout.split() == [n for n in BINDING_ORDER if n not in UNBOUND[module]]
