"""Levenshtein, Hamming and Indel of one pair: fixed cases, errors, signatures, and
properties against the plain references on every input kind and around the word sizes."""

import pytest
from hypothesis import given, strategies as st

import reference as ref

# Exact values: (function, args, expected).
CASES = [
    ("levenshtein_score", (b"kitten", b"sitting"), 3),
    ("levenshtein_score", (b"abc", b"xyz", 1), 2),
    ("levenshtein_score", (b"abc", b"xyz", "1"), 2),
    ("levenshtein_score", (b"abc", b"xyz", 2), 3),
    ("levenshtein_score", (b"abc", b"xyz", 3), 3),
    ("levenshtein_score", (b"abc", b"xyz", -1), 3),
    ("levenshtein_score", (b"", b"abc", 1), 3),
    ("levenshtein_score", (b"abcdef", b"", 0), 6),
    ("levenshtein_score", ("caf\u00e9", b"caf\xe9"), 0),
    ("levenshtein_score", ("abc", b"abc"), 0),
    ("levenshtein_score", ([1, 2], [1.0, 2]), 0),
    ("levenshtein_score", ("a\u00e9", "a\u20ac"), 1),
    ("levenshtein_score", (b"ab", [97, 98]), 0),
    ("levenshtein_score", ([1, 1.0, True], (1,)), 2),
    ("levenshtein_normalized_score", (b"abcd", b"wxyz", 1), 0.5),
    ("levenshtein_normalized_score", (b"", b""), 1.0),
    ("levenshtein_normalized_score", (b"abc", b""), 0.0),
    ("hamming_score", (b"abc", b"abd"), 1),
    ("hamming_score", (b"", ""), 0),
    ("hamming_score", ("a\u00f1b", ["a", "\u00f1", "b"]), 0),
    ("hamming_normalized_score", (b"abc", b"abd"), 1.0 - 1 / 3),
    ("hamming_normalized_score", (b"", b""), 1.0),
    ("indel_score", (b"abc", b"abd"), 2),
    ("indel_score", (b"abc", b""), 3),
    ("indel_normalized_score", (b"abc", b"abd"), 1.0 - 2 / 6),
    ("indel_normalized_score", (b"", b""), 1.0),
]


@pytest.mark.parametrize("name,args,expected", CASES)
def test_fixed_cases(backend, name, args, expected):
    assert getattr(backend, name)(*args) == expected


def test_subclasses_behave_like_their_base(backend):
    class B(bytes):
        pass

    class S(str):
        pass

    assert backend.levenshtein_score(B(b"kitten"), S("sitting")) == 3
    assert backend.indel_score(S("ab\u010d"), S("b\u010d")) == 1


ITEMS_TYPE = "must be bytes, str, or a sequence of immutable hashable objects"

# (function, args, exception, text); text None means nanobind's argument-matching TypeError.
ERRORS = [
    ("levenshtein_score", (b"a", b"b", 1.5), RuntimeError, "std::bad_cast"),
    ("levenshtein_score", (b"a", b"b", 2**63), RuntimeError, "std::bad_cast"),
    ("levenshtein_score", (b"a", b"b", "x"), RuntimeError, "std::bad_cast"),
    ("levenshtein_normalized_score", (b"a", b"b", 1.5), RuntimeError, "std::bad_cast"),
    ("levenshtein_score", (b"abc", "ab\u010d"), TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
    ("indel_score", ("ab\u010d", b"abc"), TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
    ("hamming_score", (b"abc", b"ab"), ValueError,
     "Hamming requires equal-length inputs (query has length 3, target has length 2)"),
    ("hamming_normalized_score", ("ab\u010d", "abcd"), ValueError,
     "Hamming requires equal-length inputs (query has length 3, target has length 4)"),
    ("hamming_score", ([1], (1, 2)), ValueError,
     "Hamming requires equal-length inputs (query has length 1, target has length 2)"),
    ("levenshtein_score", (("x",), 5), TypeError, "target " + ITEMS_TYPE),
    ("indel_score", (5, ("x",)), TypeError, "query " + ITEMS_TYPE),
    ("levenshtein_score", (None, b"abc"), TypeError, "query " + ITEMS_TYPE),
    ("hamming_score", ([[1]], [2]), TypeError, "unhashable type: 'list'"),
    ("levenshtein_score", (b"a",), TypeError, None),
    ("levenshtein_score", (b"a", b"b", 1, 2), TypeError, None),
    ("indel_score", (b"a", b"b", 1), TypeError, None),
]


@pytest.mark.parametrize("name,args,exc,text", ERRORS)
def test_error_table(backend, name, args, exc, text):
    with pytest.raises(exc) as info:
        getattr(backend, name)(*args)
    if text is None:
        assert "incompatible function arguments" in str(info.value)
    else:
        assert str(info.value) == text


def test_errors_of_the_items_propagate(backend):
    class Boom:
        def __hash__(self):
            raise KeyError("hash failed")

    def broken():
        yield 1
        raise ZeroDivisionError

    with pytest.raises(KeyError):
        backend.indel_score([Boom()], [1])
    with pytest.raises(ZeroDivisionError):
        backend.levenshtein_score(broken(), [1])


PAIR = "(query: object, target: object)"
MANY = "(query: object, targets: object)"
INT_ARRAY = "numpy.ndarray[dtype=int64, shape=(*)]"
FLOAT_ARRAY = "numpy.ndarray[dtype=float64, shape=(*)]"
TOP_K = "(query: object, targets: object, k: int = 5) -> list"
SIGNATURES = {
    "levenshtein_score": "(query: object, target: object, score_cutoff: object = None) -> int",
    "levenshtein_normalized_score":
        "(query: object, target: object, score_cutoff: object = None) -> float",
    "hamming_score": PAIR + " -> int",
    "hamming_normalized_score": PAIR + " -> float",
    "hamming_scores": MANY + " -> " + INT_ARRAY,
    "hamming_normalized_scores": MANY + " -> " + FLOAT_ARRAY,
    "indel_score": PAIR + " -> int",
    "indel_normalized_score": PAIR + " -> float",
    "indel_scores": MANY + " -> " + INT_ARRAY,
    "indel_normalized_scores": MANY + " -> " + FLOAT_ARRAY,
    "hamming_top_k": TOP_K,
    "hamming_normalized_top_k": TOP_K,
    "indel_top_k": TOP_K,
    "indel_normalized_top_k": TOP_K,
}


@pytest.mark.parametrize("name", sorted(SIGNATURES))
def test_rendered_signatures(backend, name):
    assert getattr(backend, name).__doc__ == name + SIGNATURES[name]


def test_arguments_by_keyword(backend):
    assert backend.levenshtein_score(query=b"ab", target=b"ba", score_cutoff=None) == 2
    assert backend.levenshtein_score(b"abc", b"xyz", score_cutoff=0) == 1
    assert backend.hamming_score(target=b"ab", query=b"ba") == 2
    assert backend.indel_top_k(b"a", targets=[b"a", b"b"], k=1) == [(b"a", 0, 0)]


# Small alphabets per input kind, so equal symbols and ties are common.
ALPHABETS = {
    "bytes": b"ab\x00\xe9",
    "str1": "ab\x00\xe9",
    "str2": "ab\u010d\u20ac",
    "str4": "ab\U0001f600\u010d",
    "items": [1, "a", None, (2, 3)],
    "tuple": [1.0, "b", (2, 3), True],
    # Plain ints (True equals 1) and one-character strings, read by value without interning.
    "ints": [1, -1, 2**40, True],
    "chars": ["a", "\u010d", "\U0001f600", "\ud800"],
}


def build(kind, indices):
    alphabet = ALPHABETS[kind]
    if kind == "bytes":
        return bytes(alphabet[i] for i in indices)
    if kind.startswith("str"):
        return "".join(alphabet[i] for i in indices)
    if kind in ("tuple", "chars"):
        return tuple(alphabet[i] for i in indices)
    return [alphabet[i] for i in indices]


# Lengths around the 64-position word and two-word boundaries, and small ones.
lengths = st.one_of(st.sampled_from([0, 1, 63, 64, 65, 127, 128, 129]), st.integers(0, 9))
kinds = st.sampled_from(sorted(ALPHABETS))


@st.composite
def pairs(draw, equal_length=False):
    query_kind, target_kind = draw(kinds), draw(kinds)
    m = draw(lengths)
    q = draw(st.lists(st.integers(0, 3), min_size=m, max_size=m))
    if draw(st.booleans()):
        # A few point edits of the query, so distances are small and cutoffs matter.
        t = list(q)
        for _ in range(draw(st.integers(0, 4))):
            if t and draw(st.booleans()):
                t[draw(st.integers(0, len(t) - 1))] = draw(st.integers(0, 3))
            elif not equal_length:
                t.insert(draw(st.integers(0, len(t))), draw(st.integers(0, 3)))
    else:
        n = m if equal_length else draw(lengths)
        t = draw(st.lists(st.integers(0, 3), min_size=n, max_size=n))
    return build(query_kind, q), build(target_kind, t)


def expect(backend_call, reference_call):
    """The native call agrees with the reference: same value, or same exception and text."""
    try:
        expected = reference_call()
    except (TypeError, ValueError) as e:
        with pytest.raises(type(e)) as info:
            backend_call()
        assert str(info.value) == str(e)
        return
    assert backend_call() == pytest.approx(expected, rel=0, abs=1e-12)


@given(pair=pairs(), cutoff=st.one_of(st.none(), st.integers(-1, 140)))
def test_levenshtein_matches_reference(backend, pair, cutoff):
    q, t = pair
    expect(lambda: backend.levenshtein_score(q, t, cutoff), lambda: ref.levenshtein(q, t, cutoff))
    expect(lambda: backend.levenshtein_normalized_score(q, t, cutoff),
           lambda: ref.levenshtein_normalized(q, t, cutoff))


@given(pair=pairs())
def test_indel_matches_reference(backend, pair):
    q, t = pair
    expect(lambda: backend.indel_score(q, t), lambda: ref.indel(q, t))
    expect(lambda: backend.indel_normalized_score(q, t), lambda: ref.indel_normalized(q, t))


@given(pair=st.one_of(pairs(equal_length=True), pairs()))
def test_hamming_matches_reference(backend, pair):
    q, t = pair
    expect(lambda: backend.hamming_score(q, t), lambda: ref.hamming(q, t))
    expect(lambda: backend.hamming_normalized_score(q, t), lambda: ref.hamming_normalized(q, t))


@pytest.mark.parametrize("m", [63, 64, 65, 127, 128, 129, 300])
def test_long_strings_with_shared_affixes_and_cutoffs(backend, m):
    # Common prefix and suffix around a differing middle, on the byte and the wide path.
    for wide in (False, True):
        core_q = ("xy" * m)[:m]
        core_t = ("yx" * m)[: m - 3]
        q = "pre" + core_q + "post"
        t = "pre" + core_t + "post"
        if wide:
            q, t = q + "\u010d", t + "\u010d"
        d = ref.levenshtein(q, t)
        assert backend.levenshtein_score(q, t) == d
        for cutoff in (0, d - 1, d, d + 1):
            assert backend.levenshtein_score(q, t, cutoff) == ref.levenshtein(q, t, cutoff)
        assert backend.indel_score(q, t) == ref.indel(q, t)


@pytest.mark.parametrize("distinct", [255, 256, 300])
def test_wide_queries_with_many_distinct_symbols(backend, distinct):
    # Up to 255 distinct query symbols are recoded to bytes; more take the wide table.
    import random

    rng = random.Random(distinct)
    symbols = [chr(0x100 + i) for i in range(distinct)]
    q = "".join(symbols)
    edited = list(q)
    for _ in range(20):
        edited[rng.randrange(len(edited))] = rng.choice(symbols + ["z", "\u4e00"])
    del edited[rng.randrange(len(edited))]
    items = (list(range(distinct)), [ord(c) - 0x100 for c in edited])
    for query, target in [(q, "".join(edited)), items]:
        assert backend.levenshtein_score(query, target) == ref.levenshtein(query, target)
        assert backend.levenshtein_score(query, target, 10) == ref.levenshtein(query, target, 10)
        assert backend.indel_score(query, target) == ref.indel(query, target)


class AnyInt(int):
    """An int subclass whose items are all equal: only interning sees that."""

    def __eq__(self, other):
        return True

    def __ne__(self, other):
        return False

    def __hash__(self):
        return 0


class IterStr(str):
    """A str subclass that iterates as something else than its characters."""

    def __iter__(self):
        return iter(["x", "y"])


def _on_symbols(metric):
    return lambda q, t: metric(*ref.symbols(q, t))


PAIR_METRICS = [
    ("levenshtein_score", ref.levenshtein),
    ("indel_score", ref.indel),
    ("hamming_score", ref.hamming),
    ("damerau_levenshtein_score", _on_symbols(ref.damerau_levenshtein)),
    ("true_damerau_levenshtein_score", _on_symbols(ref.true_damerau_levenshtein)),
    ("jaro_similarity", _on_symbols(ref.jaro)),
    ("jaro_winkler_similarity", _on_symbols(ref.jaro_winkler)),
]

_long1 = ("ab\xe9" * 70)[:200]
# Pairs read in place or by value without the encoder: str storages of different widths
# (the narrower side widened, past the inline buffer too), surrogates, empty sides, and item
# lists whose values stand in for item ids, next to look-alikes that must be interned.
DIRECT_PAIRS = [
    ("\ud800\udfff", "\udfff\ud800"),
    ("\ud800", "\U0001f600"),
    ("a\u00e9\u010d", "a\u00e9\U0001f600"),
    ("", "\u010d"),
    ("\U0001f600", ""),
    (_long1, _long1[:100] + "\u010d" + _long1[101:]),
    (_long1, _long1[:150] + "\U0001f600" + _long1[151:]),
    ([1, True, -1, 2**63 - 1, -(2**63)], [1, 1, 2**63 - 1, -1]),
    ([2**63, 2**64, 1], [2**64, 2**63, 1.0]),
    ([0, 255, 256], [256, 0, 65536]),
    (b"ab\xe9", [97, 98, 233]),
    (b"", "\u010d"),
    ([], "\u010d\u00e9"),
    ("a\u010d", ("a", "\u010d")),
    ("a\u010d", ("a", "\u010dx")),
    (["a", "b"], [97, 98]),
    ([AnyInt(1), AnyInt(2)], [AnyInt(3), AnyInt(4)]),
    (IterStr("ab"), ["x", "y"]),
]


@pytest.mark.parametrize("q,t", DIRECT_PAIRS)
def test_direct_paths_match_reference(backend, q, t):
    for name, metric in PAIR_METRICS:
        expect(lambda: getattr(backend, name)(q, t), lambda: metric(q, t))


def edited(rng, s, edits, alphabet):
    out = list(s)
    for _ in range(edits):
        i = rng.randrange(len(out) + 1)
        op = rng.randrange(3)
        if op == 0:
            out.insert(i, rng.choice(alphabet))
        elif i < len(out):
            if op == 1:
                del out[i]
            else:
                out[i] = rng.choice(alphabet)
    return "".join(out)


# Long pairs whose distance lies below, inside and beyond the first narrow band (128 up to
# 4,096 symbols), so that the band widens once or more or the whole matrix is computed (by
# the vector wavefront where the module has one); edits near one end make the band empty
# late. Every cutoff around the distance, on the byte and the wide path.
@pytest.mark.parametrize("seed", range(10))
def test_banded_long_pairs_match_reference(backend, seed):
    import random

    rng = random.Random(seed)
    alphabet = "abcd"[: 2 + seed % 3]
    m = rng.choice([129, 200, 320, 400])
    q = "".join(rng.choice(alphabet) for _ in range(m))
    edits = [0, 5, 60, 150, 400][seed % 5]
    t = edited(rng, q, edits, alphabet)
    if seed % 4 == 3:
        # Identical but for a differing tail: the band only empties near the end.
        t = q[: m // 2] + "".join(rng.choice(alphabet) for _ in range(m // 2 + seed))
    if seed % 5 == 4:
        # Unrelated and far longer: the whole matrix, every block of it in one pass.
        t = "".join(rng.choice(alphabet) for _ in range(3 * m + seed))
    d = ref.levenshtein_distance(q, t)
    # Indel takes a narrow diagonal band first, then one as wide as that band's result.
    indel = ref.indel(q, t)
    for a, b in [(q, t), (t, q), (q + "\u010d", t + "\u010d")]:
        assert backend.indel_score(a, b) == indel
        assert backend.levenshtein_score(a, b) == d
        for cutoff in {0, max(d - 1, 0), d, d + 1, 127, 128, 300}:
            assert backend.levenshtein_score(a, b, cutoff) == (d if d <= cutoff else cutoff + 1)


@pytest.mark.parametrize("n", [1, 2, 7, 8, 9, 15])
def test_long_query_against_short_target(backend, n):
    # A query of many blocks against a target shorter than the wavefront's skew.
    import random

    rng = random.Random(n)
    q = "".join(rng.choice("abc") for _ in range(4999 + n))
    t = "".join(rng.choice("abc") for _ in range(n))
    d = ref.levenshtein_distance(q, t)
    assert backend.levenshtein_score(q, t) == d
    assert backend.levenshtein_score(t, q) == d
