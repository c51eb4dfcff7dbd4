"""Restricted and true Damerau-Levenshtein, Jaro and Jaro-Winkler: fixed values, signatures,
the many-target and top-k forms, and properties against the plain references."""

import pytest
from hypothesis import given, strategies as st

import reference as ref
from test_metrics_pairs import pairs

CASES = [
    ("damerau_levenshtein_score", (b"ca", b"abc"), 3),
    ("true_damerau_levenshtein_score", (b"ca", b"abc"), 2),
    ("damerau_levenshtein_score", (b"ab", b"ba"), 1),
    ("true_damerau_levenshtein_score", ("a cat", "an act"), 2),
    ("damerau_levenshtein_score", ([1, 2, 3], [2, 1.0, 3]), 1),
    ("damerau_levenshtein_normalized_score", (b"", b""), 1.0),
    ("true_damerau_levenshtein_normalized_score", (b"abcd", b"abdc"), 0.75),
    ("jaro_similarity", (b"MARTHA", b"MARHTA"), ((6 / 6 + 6 / 6) + (6 - 1) / 6) / 3.0),
    ("jaro_similarity", (b"", b""), 1.0),
    ("jaro_similarity", (b"", b"a"), 0.0),
    ("jaro_similarity", (b"ab", b"ba"), 0.0),
    ("jaro_similarity", ("caf\u00e9", b"caf\xe9"), 1.0),
]


@pytest.mark.parametrize("name,args,expected", CASES)
def test_fixed_cases(backend, name, args, expected):
    assert getattr(backend, name)(*args) == expected


def test_jaro_winkler_prefix_rule(backend):
    jw = backend.jaro_winkler_similarity
    j = backend.jaro_similarity(b"MARTHA", b"MARHTA")
    assert jw(b"MARTHA", b"MARHTA") == ((3 * 0.1) * (1.0 - j)) + j
    assert jw(b"abcd", b"abce", prefix_weight=0.5) == 13 / 12
    assert jw(b"abcd", b"abce", prefix_cap=0) == backend.jaro_similarity(b"abcd", b"abce")
    assert jw(b"abcd", b"abce", prefix_threshold=1.5) == 5 / 6
    assert jw(b"", b"abc") == 0.0
    with pytest.raises(TypeError):
        jw(b"a", b"a", 0.1)  # the parameters are keyword-only
    with pytest.raises(TypeError):
        jw(b"a", b"a", prefix_cap=-1)


def test_jaro_winkler_reads_a_one_shot_iterable_once(backend):
    # Jaro and the common prefix come from one reading of each side.
    value = backend.jaro_winkler_similarity(iter("abcd"), iter("abce"), prefix_weight=0.5)
    assert value == 13 / 12


SIGNATURES = {
    "damerau_levenshtein_score": "(query: object, target: object) -> int",
    "damerau_levenshtein_normalized_score": "(query: object, target: object) -> float",
    "true_damerau_levenshtein_score": "(query: object, target: object) -> int",
    "true_damerau_levenshtein_normalized_score": "(query: object, target: object) -> float",
    "true_damerau_levenshtein_scores":
        "(query: object, targets: object) -> numpy.ndarray[dtype=int64, shape=(*)]",
    "true_damerau_levenshtein_normalized_scores":
        "(query: object, targets: object) -> numpy.ndarray[dtype=float64, shape=(*)]",
    "true_damerau_levenshtein_top_k": "(query: object, targets: object, k: int = 5) -> list",
    "true_damerau_levenshtein_normalized_top_k":
        "(query: object, targets: object, k: int = 5) -> list",
    "jaro_similarity": "(query: object, target: object) -> float",
    "jaro_winkler_similarity":
        "(query: object, target: object, *, prefix_weight: float = 0.1, "
        "prefix_threshold: float = 0.7, prefix_cap: int = 4) -> float",
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_rendered_signatures(backend, name):
    assert getattr(backend, name).__doc__ == name + SIGNATURES[name]


def expect(backend_call, reference_call):
    try:
        expected = reference_call()
    except TypeError as e:
        with pytest.raises(TypeError, match=str(e)):
            backend_call()
        return
    assert backend_call() == pytest.approx(expected, rel=0, abs=1e-12)


def on_symbols(metric):
    """The reference metric applied to the symbols the native code compares."""
    return lambda q, t, **kw: metric(*ref.symbols(q, t), **kw)


@given(pair=pairs())
def test_transposition_metrics_match_reference(backend, pair):
    q, t = pair
    for name, metric in [
        ("damerau_levenshtein_score", ref.damerau_levenshtein),
        ("damerau_levenshtein_normalized_score", ref.damerau_levenshtein_normalized),
        ("true_damerau_levenshtein_score", ref.true_damerau_levenshtein),
        ("true_damerau_levenshtein_normalized_score", ref.true_damerau_levenshtein_normalized),
    ]:
        expect(lambda: getattr(backend, name)(q, t), lambda: on_symbols(metric)(q, t))


@given(pair=pairs(), weight=st.sampled_from([0.1, 0.25, 0.5, -0.1]),
       threshold=st.sampled_from([0.7, 0.0, 1.0]), cap=st.sampled_from([0, 4, 100]))
def test_jaro_metrics_match_reference(backend, pair, weight, threshold, cap):
    q, t = pair
    expect(lambda: backend.jaro_similarity(q, t), lambda: on_symbols(ref.jaro)(q, t))
    expect(
        lambda: backend.jaro_winkler_similarity(
            q, t, prefix_weight=weight, prefix_threshold=threshold, prefix_cap=cap),
        lambda: on_symbols(ref.jaro_winkler)(
            q, t, prefix_weight=weight, prefix_threshold=threshold, prefix_cap=cap),
    )


@pytest.mark.parametrize("m", [63, 64, 65, 128, 129])
def test_jaro_cores_agree_around_the_word_size(backend, m):
    # Byte queries up to 64 symbols take the bit-parallel core, longer ones the flag core; a
    # wide character on both sides forces the token path.
    q = ("abcab" * 60)[:m]
    t = ("bacba" * 60)[: m - 1]
    for a, b in [(q, t), (q.encode(), t.encode()), (q + "\u010d", t + "\u010d")]:
        assert backend.jaro_similarity(a, b) == pytest.approx(
            ref.jaro(*ref.symbols(a, b)), rel=0, abs=1e-12)


def test_true_damerau_levenshtein_many_targets(backend):
    targets = [b"abc", "acb", [97, 99, 98], b"", b"cab"]
    pairs_ = [backend.true_damerau_levenshtein_score(b"abc", t) for t in targets]
    assert backend.true_damerau_levenshtein_scores(b"abc", targets).tolist() == pairs_
    normalized = [backend.true_damerau_levenshtein_normalized_score(b"abc", t) for t in targets]
    got = backend.true_damerau_levenshtein_normalized_scores(b"abc", iter(targets))
    assert got.dtype == "float64" and got.tolist() == normalized
    # The list is in selection-heap order, not sorted.
    assert sorted(backend.true_damerau_levenshtein_top_k(b"abc", targets, 2),
                  key=lambda r: r[2]) == [(b"abc", 0, 0), ("acb", 1, 1)]
    assert backend.true_damerau_levenshtein_normalized_top_k(b"abc", targets, k=1) == [
        (b"abc", 1.0, 0)]
    with pytest.raises(TypeError, match="targets must be a sequence of target sequences"):
        backend.true_damerau_levenshtein_scores(b"abc", 5)


def swapped_copy(rng, s, edits, alphabet):
    out = list(s)
    for _ in range(edits):
        i = rng.randrange(max(len(out) - 1, 1))
        op = rng.randrange(3)
        if op == 0 and len(out) > 1:
            out[i], out[i + 1] = out[i + 1], out[i]
        elif op == 1:
            out.insert(i, rng.choice(alphabet))
        elif out:
            out[i] = rng.choice(alphabet)
    return "".join(out)


# Inputs of several words: the multi-word restricted Damerau-Levenshtein (swaps across the
# block boundaries), the rows of the unrestricted one and the cursor form of Jaro, each equal
# to the reference exactly, on the byte path and on the token path (a wide character, or more
# than 255 distinct symbols).
@pytest.mark.parametrize("seed", range(8))
def test_long_inputs_match_reference(backend, seed):
    import random

    rng = random.Random(seed)
    alphabet = "abcdefgh"[: 2 + seed % 5]
    m = [150, 191, 192, 193, 257, 300, 330, 400][seed]
    q = "".join(rng.choice(alphabet) for _ in range(m))
    t = swapped_copy(rng, q, [3, 20, 80, 300][seed % 4], alphabet)
    if seed == 7:
        # Many distinct symbols: the wide tables rather than byte codes.
        q = "".join(chr(0x100 + rng.randrange(400)) for _ in range(m))
        t = swapped_copy(rng, q, 60, [chr(0x100 + i) for i in range(400)])
    pairs = [(q, t), (t, q)] + ([(q + "\u010d", t + "\u010d")] if seed != 7 else [])
    for a, b in pairs:
        x, y = ref.symbols(a, b)
        assert backend.damerau_levenshtein_score(a, b) == ref.damerau_levenshtein(x, y)
        assert backend.jaro_similarity(a, b) == ref.jaro(x, y)
        assert backend.jaro_winkler_similarity(a, b, prefix_threshold=0.0) == ref.jaro_winkler(
            x, y, prefix_threshold=0.0)
    short_a, short_b = q[:120], t[:110]
    x, y = ref.symbols(short_a, short_b)
    assert backend.true_damerau_levenshtein_score(short_a, short_b) == \
        ref.true_damerau_levenshtein(x, y)
