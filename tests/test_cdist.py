"""The all-pairs functions from Python: signatures, scorer resolution, errors, results,
progress objects and the threshold iterator. `m` is each vector backend; `_swar` only resolves
the scorer and refuses."""

import collections
import functools
import gc
import io
import math
import random
import time
import subprocess
import sys

import numpy as np
import pytest
import tqdm
from hypothesis import given, settings, strategies as st

import reference as ref


@pytest.fixture
def m(vector_backend):
    return vector_backend


SIGNATURES = {
    "_register_scorer": "_register_scorer(fn: object, scorer_id: int) -> None",
    "cdist": "cdist(queries: object, targets: object, *, scorer: object, tqdm: object = None, "
    "cpu_count: int = 1, prefix_weight: float = 0.1, prefix_threshold: float = 0.7, "
    "prefix_cap: int = 4) -> object",
    "cdist_above_threshold": "cdist_above_threshold(queries: object, targets: object, *, "
    "scorer: object, threshold: float, tqdm: object = None, cpu_count: int = 1, "
    "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, prefix_cap: int = 4) -> object",
    "cdist_top_k": "cdist_top_k(queries: object, targets: object, *, scorer: object, k: int, "
    "tqdm: object = None, cpu_count: int = 1, reject_duplicates: bool = False, "
    "prefix_weight: float = 0.1, prefix_threshold: float = 0.7, prefix_cap: int = 4) -> object",
}


def test_signatures(m, swar):
    for name, text in SIGNATURES.items():
        assert getattr(m, name).__doc__ == text
        expected = text if name == "_register_scorer" else text[: -len("object")] + "None"
        assert getattr(swar, name).__doc__ == expected
    # None still passes as an object argument (and is then refused as a scorer).
    with pytest.raises(ValueError, match="scorer must be"):
        m.cdist(None, None, scorer=None, tqdm=None)
    cls = type(m.cdist_above_threshold([], [], scorer=1, threshold=0.5))
    # Each module has its own class: its objects are only ever handled by its own code.
    assert cls is m._ThresholdIterator and cls is not swar._ThresholdIterator
    assert cls.__iter__.__doc__ == "__iter__(self) -> object"
    assert cls.__next__.__doc__ == "__next__(self) -> object"


@pytest.mark.parametrize("first, second", [("_avx2", "_swar"), ("_swar", "_avx10_256"),
                                           ("_avx10_256", "_avx2")])
def test_every_module_exposes_its_own_iterator_class(first, second):
    # A fresh interpreter and either import order: no warning, each module has its class.
    code = (
        "import importlib, warnings\n"
        "warnings.simplefilter('error')\n"
        f"a = importlib.import_module('tarnwick.{first}')\n"
        f"b = importlib.import_module('tarnwick.{second}')\n"
        "assert b._ThresholdIterator is not a._ThresholdIterator\n"
        "assert list(vars(b)).index('_ThresholdIterator') == list(vars(b)).index('cdist') + 1\n"
        "print(a._ThresholdIterator.__name__)\n"
    )
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "_ThresholdIterator"


CDIST_SCORER = (
    "cdist scorer must be a Scorer enum value or a known tarnwick scoring function "
    "(e.g. tarnwick.levenshtein_scores)."
)
THRESHOLD_SCORER = (
    "cdist_above_threshold scorer must be a normalized Scorer enum value or a known tarnwick "
    "scoring function (e.g. tarnwick.jaro_similarities)."
)
TOP_K_SCORER = (
    "cdist_top_k scorer must be a normalized Scorer enum value or a known tarnwick scoring "
    "function."
)

Q = [b"abc", "abd"]
ERRORS = [
    (lambda m: m.cdist(Q, Q, 0), TypeError, None),
    (lambda m: m.cdist(Q, Q, scorer=0, cpu_count=-1), TypeError, None),
    (lambda m: m.cdist_top_k(Q, Q, scorer=1, k=1, reject_duplicates=1), TypeError, None),
    (lambda m: m.cdist_above_threshold(Q, Q, scorer=1), TypeError, None),
    (lambda m: m.cdist(Q, Q, scorer="lev"), ValueError, CDIST_SCORER),
    (lambda m: m.cdist_top_k(Q, Q, scorer=len, k=1), ValueError, TOP_K_SCORER),
    (lambda m: m.cdist_above_threshold(Q, Q, scorer=None, threshold=0.5), ValueError,
     THRESHOLD_SCORER),
    (lambda m: m.cdist(Q, Q, scorer=2**40), RuntimeError, "std::bad_cast"),
    (lambda m: m.cdist([], [], scorer=12), RuntimeError,
     "cdist: unexpected double-valued scorer (12)"),
    (lambda m: m.cdist(Q, Q, scorer=12), RuntimeError,
     "cdist: unexpected double-valued scorer (12)"),
    (lambda m: m.cdist([b"x" * 257, b""], Q, scorer=0), NotImplementedError,
     "cdist: query 0 has length 257, above the SIMD cap of 256"),
    (lambda m: m.cdist_top_k(Q, Q, scorer=m.levenshtein_scores, k=1), ValueError,
     "cdist_top_k requires a normalized (similarity) scorer that returns a float in [0, 1]."),
    (lambda m: m.cdist_top_k(["\u0100"], Q, scorer=1, k=1), NotImplementedError,
     "cdist_top_k currently requires byte-compatible inputs (bytes / 1-byte unicode). Wider "
     "unicode is not yet supported."),
    (lambda m: m.cdist_above_threshold(Q, [b"x" * 257], scorer=1, threshold=0.5),
     NotImplementedError, "cdist_above_threshold: target 0 length 257 > SIMD cap 256"),
    (lambda m: m.cdist_above_threshold(Q, Q, scorer=1, threshold=float("nan")), ValueError,
     "threshold must be a float in [0, 1]."),
    (lambda m: m.cdist([], [b"abc", b"abcd"], scorer=4), ValueError,
     "Hamming requires equal-length inputs (query 0 has length 3, target 1 has length 4)"),
    (lambda m: m.cdist_top_k([], [b"abc", b"abcd"], scorer=5, k=1), ValueError,
     "Hamming requires equal-length inputs (query 0 length 3, target 1 length 4)"),
    (lambda m: m._register_scorer(len, 2**31), TypeError, None),
]


@pytest.mark.parametrize("call, kind, text", ERRORS)
def test_errors(m, call, kind, text):
    with pytest.raises(kind) as info:
        call(m)
    if text is not None:
        assert str(info.value) == text


SWAR_NOT_IMPLEMENTED = [
    (lambda m: m.cdist([], [], scorer=0), "cdist"),
    (lambda m: m.cdist(["\u0100"], 5, scorer=m.levenshtein_scores), "cdist"),
    (lambda m: m.cdist_top_k(Q, Q, scorer=0, k=5), "cdist_top_k"),
    (lambda m: m.cdist_above_threshold(Q, Q, scorer=99, threshold=2.0), "cdist_above_threshold"),
]


@pytest.mark.parametrize("call, name", SWAR_NOT_IMPLEMENTED)
def test_swar_resolves_the_scorer_then_refuses(swar, call, name):
    with pytest.raises(NotImplementedError) as info:
        call(swar)
    assert str(info.value) == (
        f"{name} is not implemented for this backend; use a SIMD-capable backend "
        "(any non-generic)."
    )
    with pytest.raises(ValueError, match="scorer must be"):
        swar.cdist(Q, Q, scorer="x")


def test_scorer_registry_resolution(m):
    assert m.cdist(Q, Q, scorer=m.levenshtein_scores).dtype == np.int64
    assert m.cdist(Q, Q, scorer=m.jaro_winkler_similarities).dtype == np.float64

    def wrapper():
        pass

    def twin():
        pass

    m._register_scorer(wrapper, 3)
    osa = m.cdist([b"ab"], [b"ba"], scorer=wrapper)
    assert osa[0, 0] == 0.5  # restricted Damerau-Levenshtein: one transposition
    m._register_scorer(wrapper, 9)
    assert m.cdist([b"ab"], [b"ba"], scorer=wrapper)[0, 0] == 0.5  # Indel: 2 of 4
    assert m.cdist([b"ab"], [b"ac"], scorer=wrapper)[0, 0] == 0.5
    with pytest.raises(ValueError):
        m.cdist(Q, Q, scorer=twin)
    m._register_scorer(twin, 99)
    with pytest.raises(RuntimeError, match=r"\(99\)"):
        m.cdist(Q, Q, scorer=twin)
    assert m.cdist([b"a"], [b"b"], scorer=True).dtype == np.float64  # id 1, not the registry


def test_matrix_shape_dtype_and_ownership(m):
    out = m.cdist([b"kitten", "sitting", b""], [b"sitting", b"kitten"], scorer=0, cpu_count=3)
    assert out.flags.c_contiguous and out.flags.writeable
    assert out.tolist() == [[3, 0], [0, 3], [7, 6]]
    view = out[1:]
    del out
    gc.collect()
    assert view.tolist() == [[0, 3], [7, 6]]
    assert m.cdist([], [b"a", b"b"], scorer=1).shape == (0, 2)
    assert m.cdist([b"a"], [], scorer=1).shape == (1, 0)
    q = [b"x"]
    assert m.cdist(q, q, scorer=0).tolist() == [[0]]
    assert m.cdist(q, q, scorer=1).tolist() == [[1.0]]


class Recorder:
    def __init__(self, fail_update=0, fail_close=False):
        # fail_update: how many update calls raise (all of them when True).
        self.calls, self.fail_update, self.fail_close = [], fail_update, fail_close

    def __call__(self, **kwargs):
        self.calls.append(("open", kwargs))
        return self

    def update(self, n):
        self.calls.append(("update", n))
        if self.fail_update is True or len(self.calls) - 1 <= self.fail_update:
            raise KeyError("update")

    def close(self):
        self.calls.append(("close",))
        if self.fail_close:
            raise KeyError("close")


@pytest.mark.parametrize("cpu_count", [1, 4])
def test_progress_object_errors_propagate(m, cpu_count):
    q = [b"abc"] * 20
    bar = Recorder(fail_update=True)
    with pytest.raises(KeyError, match="update"):
        m.cdist(q, q, scorer=1, tqdm=bar, cpu_count=cpu_count)
    assert [c[0] for c in bar.calls] == ["open", "update"]
    with pytest.raises(KeyError, match="close"):
        m.cdist_top_k(q, q, scorer=1, k=2, tqdm=Recorder(fail_close=True), cpu_count=cpu_count)
    none_calls = []
    m.cdist(q, q, scorer=1, tqdm=lambda **kw: none_calls.append(kw))
    assert none_calls == [{"total": 190 * 9}]
    empty = Recorder()
    m.cdist([], [b"ab"], scorer=1, tqdm=empty)
    assert empty.calls == [("open", {"total": 0}), ("close",)]


def test_threshold_iterator_protocol(m):
    q = [b"ab", b"ab", b"cd"]
    bar = Recorder(fail_update=1)
    it = m.cdist_above_threshold(q, q, scorer=1, threshold=1.0, tqdm=bar)
    iterator_class = type(it)
    assert iter(it) is it
    assert next(it) == (1.0, q[0], q[1]) and next(it) == (1.0, q[1], q[0])
    # Row 0's progress item comes next and its update raises; the iterator stays usable.
    with pytest.raises(KeyError):
        next(it)
    assert list(it) == []
    assert next(it, "end") == "end" and next(it, "end") == "end"
    assert [c[0] for c in bar.calls] == ["open", "update", "update"]
    del it
    gc.collect()
    assert bar.calls[-1] == ("close",)
    with pytest.raises(TypeError):
        iterator_class()


def test_symmetric_threshold_pairs_both_orientations_never_diagonal(m):
    q = [b"abcd", b"abce", b"wxyz"]
    hits = list(m.cdist_above_threshold(q, q, scorer=6, threshold=0.0, cpu_count=2))
    pairs = sorted((q.index(a), q.index(b)) for _, a, b in hits)
    assert pairs == [(i, j) for i in range(3) for j in range(3) if i != j]


def test_boosted_pairs_survive_the_length_bound(m):
    hits = list(m.cdist_above_threshold([b"abcd"], [b"zabcd"], scorer=7, threshold=0.92,
                                         prefix_weight=-0.1))
    assert len(hits) == 1 and math.isclose(hits[0][0], 14 / 15)
    best = m.cdist_top_k([b"abcd", b"abce"], [b"abcd", b"abce"], scorer=7, k=2, prefix_weight=0.5)
    assert [s for s, _, _ in best] == pytest.approx([13 / 12, 13 / 12])


def test_top_k_is_a_heap_of_the_best_pairs(m):
    q = [b"aaaa", b"aaab", b"bbbb", b"aabb"]
    best = m.cdist_top_k(q, q, scorer=1, k=3, reject_duplicates=True)
    assert best[0][0] == min(s for s, _, _ in best)
    assert sorted(s for s, _, _ in best) == [0.75, 0.75, 0.75]
    assert all(a is not b for _, a, b in best)
    assert m.cdist_top_k(q, q, scorer=1, k=0) == []
    assert m.cdist_top_k([], q, scorer=1, k=5) == []


def test_two_threads_drain_one_iterator(m):
    import threading

    q = [b"abcdef"] * 60
    it = m.cdist_above_threshold(q, q, scorer=1, threshold=1.0, cpu_count=4)
    counts = []

    def drain():
        counts.append(sum(1 for _ in it))

    threads = [threading.Thread(target=drain) for _ in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout=30)
    assert sum(counts) == 60 * 59


# The batch scoring function behind each scorer id; cdist row i must equal it for query i.
ROW_FUNCTIONS = [
    "levenshtein_scores", "levenshtein_normalized_scores", "damerau_levenshtein_scores",
    "damerau_levenshtein_normalized_scores", "hamming_scores", "hamming_normalized_scores",
    "jaro_similarities", "jaro_winkler_similarities", "indel_scores", "indel_normalized_scores",
    "true_damerau_levenshtein_scores", "true_damerau_levenshtein_normalized_scores",
]
SIMILARITY_IDS = [1, 3, 5, 6, 7, 9, 11]


def words(seed, count, lengths):
    """Words over a three-letter alphabet (ties are common), half bytes, half Latin-1 str."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        text = "".join(rng.choice("ab\xe9") for _ in range(rng.choice(lengths)))
        out.append(text.encode("latin-1") if i % 2 else text)
    return out


# Lengths straddle the 64-byte switch of the restricted Damerau-Levenshtein and Indel rows
# and reach the 256-byte cap.
LENGTHS = [0, 1, 2, 3, 5, 8, 9, 13, 16, 17, 31, 32, 33, 63, 64, 65, 100, 200, 255, 256]


def inputs_for(scorer_id, seed=1):
    if scorer_id in (4, 5):
        return words(seed, 14, [70]), words(seed + 1, 23, [70])
    return words(seed, 14, LENGTHS), words(seed + 1, 23, LENGTHS)


def test_cdist_small_matrix(m):
    assert m.cdist([b"ab", b"abc"], [b"abc", b""], scorer=0).tolist() == [[1, 2], [0, 3]]


@pytest.mark.parametrize("cpu_count", [1, 4])
@pytest.mark.parametrize("scorer_id", range(12))
def test_cdist_rows_equal_the_batch_functions(m, scorer_id, cpu_count):
    queries, targets = inputs_for(scorer_id)
    fn = getattr(m, ROW_FUNCTIONS[scorer_id])
    out = m.cdist(queries, targets, scorer=scorer_id, cpu_count=cpu_count)
    assert out.shape == (len(queries), len(targets))
    for i, query in enumerate(queries):
        expected = fn(query, targets)
        assert out.dtype == expected.dtype
        assert np.array_equal(out[i], expected), (i, query)
    # The registered function object names the same scorer.
    assert np.array_equal(m.cdist(queries, targets, scorer=fn, cpu_count=cpu_count), out)
    # The symmetric call computes the upper triangle only and mirrors it.
    both = queries + targets
    assert np.array_equal(m.cdist(both, both, scorer=scorer_id, cpu_count=cpu_count),
                          m.cdist(both, list(both), scorer=scorer_id, cpu_count=cpu_count))


def test_matrices_of_successive_calls_hold_their_own_scores(m):
    # Matrices from 2 MiB up may reuse the block of the last matrix freed: every cell of the
    # new one, the symmetric diagonal included, must come from its own call. The rows checked
    # hold diagonal cells of the symmetric calls.
    rng = random.Random(5)
    words = [bytes(rng.choice(b"abc") for _ in range(rng.randint(0, 6))) for _ in range(700)]
    others = [bytes(rng.choice(b"xyz") for _ in range(rng.randint(0, 6))) for _ in range(700)]
    for queries, targets, scorer in [(words, words, 0), (others, words, 1), (words, words, 1),
                                     (others, others, 0), (words[:520], others, 9)]:
        out = m.cdist(queries, targets, scorer=scorer, cpu_count=2)
        rows = getattr(m, ROW_FUNCTIONS[scorer])
        for i in range(0, len(queries), 97):
            assert np.array_equal(out[i], rows(queries[i], targets)), (scorer, i)
        del out


# Target lengths straddle every lane width of the packed targets (8, 16, 32 and 64 bits, then
# the four-lane kernels); the queries add lengths the packed rows hand to the row kernels.
STRADDLE = [0, 1, 2, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 90]


@st.composite
def packed_inputs(draw):
    """A few queries against many targets drawn from a small pool of strings of mixed lengths
    (so that every lane class fills several groups, while the reference runs once per distinct
    pair), over a small alphabet so that matches, ties and transpositions are common."""
    alphabet = draw(st.sampled_from([b"ab", b"abcd", b"abcdefgh\x00\xff"]))

    def text(length):
        chars = draw(st.lists(st.sampled_from(alphabet), min_size=length, max_size=length))
        return bytes(chars)

    pool = [text(draw(st.sampled_from(STRADDLE))) for _ in range(draw(st.integers(1, 8)))]
    # A query close to a pool string, so that distances are small and Jaro windows matter.
    base = draw(st.sampled_from(pool))
    near = bytearray(base)
    for _ in range(draw(st.integers(0, 3))):
        if near and draw(st.booleans()):
            i = draw(st.integers(0, len(near) - 1))
            near[i:i + 2] = near[i:i + 2][::-1]
        else:
            near.insert(draw(st.integers(0, len(near))), draw(st.sampled_from(alphabet)))
    distinct = [bytes(near)] + [text(draw(st.sampled_from(STRADDLE + [130, 256])))
                                for _ in range(draw(st.integers(1, 3)))]
    # Enough rows (repeating a few strings) for the packed tables to pay.
    queries = [distinct[i % len(distinct)] for i in range(draw(st.sampled_from([2, 40])))]
    picks = draw(st.lists(st.integers(0, len(pool) - 1), min_size=0, max_size=160))
    targets = [pool[i] for i in picks]
    return queries, targets


def reference_cell(scorer_id, query, target, cache):
    key = (scorer_id, query, target)
    if key not in cache:
        q, t = ref.symbols(query, target)
        cache[key] = {
            0: lambda: ref.levenshtein(query, target),
            1: lambda: ref.levenshtein_normalized(query, target),
            2: lambda: ref.damerau_levenshtein(q, t),
            3: lambda: ref.damerau_levenshtein_normalized(q, t),
            6: lambda: ref.jaro(q, t),
            7: lambda: ref.jaro_winkler(q, t),
            8: lambda: ref.indel(query, target),
            9: lambda: ref.indel_normalized(query, target),
        }[scorer_id]()
    return cache[key]


@settings(max_examples=60)
@given(data=packed_inputs(), cpu_count=st.sampled_from([1, 3]))
def test_packed_rows_equal_the_reference(m, data, cpu_count):
    queries, targets = data
    cache = {}
    for scorer_id in (0, 1, 2, 3, 6, 7, 8, 9):
        out = m.cdist(queries, targets, scorer=scorer_id, cpu_count=cpu_count)
        expected = [[reference_cell(scorer_id, q, t, cache) for t in targets] for q in queries]
        assert out.tolist() == expected, scorer_id
    # The symmetric form over the same strings (queries and targets together).
    both = queries[:4] + targets[:40]
    out = m.cdist(both, both, scorer=0, cpu_count=cpu_count)
    assert out.tolist() == [[reference_cell(0, a, b, cache) for b in both] for a in both]


class Progress:
    """Stand-in progress bar that checks the protocol: one open, positive updates, one close."""

    def __init__(self):
        self.total, self.updates, self.closed = None, [], 0

    def __call__(self, **kwargs):
        assert list(kwargs) == ["total"] and self.total is None
        self.total = kwargs["total"]
        return self

    def update(self, n):
        assert type(n) is int and n > 0 and not self.closed
        self.updates.append(n)

    def close(self):
        self.closed += 1


class RealBars:
    """A tqdm factory writing into a string; keeps every bar it made."""

    def __init__(self):
        self.bars = []

    def __call__(self, **kwargs):
        bar = tqdm.tqdm(file=io.StringIO(), **kwargs)
        self.bars.append(bar)
        return bar


def run_all_pairs(m, name, queries, targets, **kwargs):
    if name == "cdist":
        return m.cdist(queries, targets, scorer=1, **kwargs)
    if name == "cdist_top_k":
        return m.cdist_top_k(queries, targets, scorer=1, k=3, **kwargs)
    it = m.cdist_above_threshold(queries, targets, scorer=1, threshold=0.5, **kwargs)
    hits = list(it)
    del it  # the bar closes when the iterator goes
    gc.collect()
    return hits


def work_units(queries, targets):
    return sum(max(1, len(q)) * max(1, len(t)) for q in queries for t in targets)


@pytest.mark.parametrize("cpu_count", [1, 4])
@pytest.mark.parametrize("name", ["cdist", "cdist_top_k", "cdist_above_threshold"])
def test_progress_reaches_the_total(m, name, cpu_count):
    queries, targets = words(3, 30, LENGTHS), words(4, 17, LENGTHS)
    total = work_units(queries, targets)
    bar = Progress()
    run_all_pairs(m, name, queries, targets, tqdm=bar, cpu_count=cpu_count)
    assert bar.total == total and sum(bar.updates) == total and bar.closed == 1
    # Symmetric: only the pairs i < j are visited.
    bar = Progress()
    run_all_pairs(m, name, queries, queries, tqdm=bar, cpu_count=cpu_count)
    pairs = sum(max(1, len(a)) * max(1, len(b))
                for i, a in enumerate(queries) for b in queries[i + 1:])
    assert bar.total == pairs and sum(bar.updates) == pairs and bar.closed == 1
    # A real tqdm bar, then tqdm itself with its output switched off.
    factory = RealBars()
    run_all_pairs(m, name, queries, targets, tqdm=factory, cpu_count=cpu_count)
    (real,) = factory.bars
    assert real.total == total and real.n == total and real.disable  # closed
    run_all_pairs(m, name, queries, targets, cpu_count=cpu_count,
                  tqdm=functools.partial(tqdm.tqdm, disable=True))


def cells(m, queries, targets, scorer_id, reject_duplicates=False):
    """(score, query, target) of every pair the all-pairs functions visit, from cdist."""
    matrix = m.cdist(queries, targets, scorer=scorer_id)
    out = []
    for i, q in enumerate(queries):
        for j, t in enumerate(targets):
            if targets is queries and i == j:
                continue
            same = bytes(q, "latin-1") if isinstance(q, str) else q
            other = bytes(t, "latin-1") if isinstance(t, str) else t
            if reject_duplicates and same and same == other:
                continue
            out.append((float(matrix[i, j]), q, t))
    return out


@pytest.mark.parametrize("cpu_count", [1, 4])
@pytest.mark.parametrize("scorer_id", SIMILARITY_IDS)
def test_top_k_and_threshold_agree_with_cdist(m, scorer_id, cpu_count):
    queries, targets = inputs_for(scorer_id, seed=7)
    for pair in ((queries, targets), (queries, queries)):
        for reject in (False, True):
            every = cells(m, *pair, scorer_id, reject)
            best = sorted(s for s, _, _ in every)[::-1]
            for k in (1, 5, 40):
                got = m.cdist_top_k(*pair, scorer=scorer_id, k=k, cpu_count=cpu_count,
                                    reject_duplicates=reject)
                assert sorted((s for s, _, _ in got), reverse=True) == best[:k]
                assert got[0][0] == min(s for s, _, _ in got)
                assert all(s in {c[0] for c in every if c[1] is a and c[2] is b}
                           for s, a, b in got)
        every = cells(m, *pair, scorer_id)
        for threshold in (0.0, 0.55, 0.8, 1.0):
            hits = m.cdist_above_threshold(*pair, scorer=scorer_id, threshold=threshold,
                                           cpu_count=cpu_count)
            want = collections.Counter(c for c in every if c[0] >= threshold)
            assert collections.Counter(hits) == want


@pytest.mark.parametrize("cpu_count", [1, 4])
def test_dropping_a_blocked_threshold_iterator_returns_promptly(m, cpu_count):
    # 240 x 240 hits, far above the queue's capacity: the workers block on a full queue.
    q = [b"abcdef"] * 240
    for consumed in (0, 1, 2000):
        it = m.cdist_above_threshold(q, q, scorer=1, threshold=0.0, cpu_count=cpu_count)
        for _ in range(consumed):
            next(it)
        time.sleep(0.05)
        start = time.perf_counter()
        del it
        gc.collect()
        assert time.perf_counter() - start < 2.0


# Cycles through threshold iterators: a progress object holding its iterator, with the workers
# blocked on a full queue, still scoring, or finished. The collector must free every cycle, stop
# and join the workers and close each bar once; nanobind reports leaked instances at exit.
CYCLE_SCRIPT = """
import gc, importlib.machinery, importlib.util, os, sys

name, path = sys.argv[1:]
loader = importlib.machinery.ExtensionFileLoader(name, path)
m = importlib.util.module_from_spec(importlib.util.spec_from_file_location(name, path,
                                                                           loader=loader))
loader.exec_module(m)


def threads():
    return len(os.listdir("/proc/self/task"))


class Bar:
    closed = 0

    def update(self, n):
        pass

    def close(self):
        Bar.closed += 1


def cycle(queries, targets, consumed):
    bar = Bar()
    it = m.cdist_above_threshold(queries, targets, scorer=1, threshold=0.0, cpu_count=4,
                                 tqdm=lambda **kw: bar)
    for _ in range(consumed):
        next(it)
    bar.it = it
    assert gc.is_tracked(it)


many, few = [b"abcdef"] * 200, [b"abcdeg", "abcdxy"]
# A first run without a cycle lets a runtime start its helper threads (a sanitizer does).
list(m.cdist_above_threshold(few, few, scorer=1, threshold=0.0, cpu_count=2))
start = threads()
for _ in range(10):
    cycle(many, many, 1)          # 39800 hits: the workers block on the full queue
    cycle(many, few, 0)
    cycle(few, few, 2)            # exhausted
gc.collect()
assert threads() == start, (start, threads())
assert Bar.closed == 30, Bar.closed
print("freed")
"""


def test_threshold_iterator_cycles_are_collected(m):
    out = subprocess.run([sys.executable, "-c", CYCLE_SCRIPT, m.__name__, m.__file__],
                         capture_output=True, text=True, timeout=120)
    assert out.returncode == 0 and out.stdout == "freed\n", out.stderr
    assert out.stderr == ""
