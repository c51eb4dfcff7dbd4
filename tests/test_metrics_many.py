"""Hamming and Indel against many targets: arrays, top-k lists, the targets view, and the
strong references that keep a call safe when Python code mutates its inputs."""

import gc

import numpy as np
import pytest
from hypothesis import given, strategies as st

import reference as ref
from test_metrics_pairs import build, kinds, lengths

ARRAYS = [
    ("hamming_scores", "hamming_score", np.int64),
    ("hamming_normalized_scores", "hamming_normalized_score", np.float64),
    ("indel_scores", "indel_score", np.int64),
    ("indel_normalized_scores", "indel_normalized_score", np.float64),
]


@pytest.mark.parametrize("batch,pair,dtype", ARRAYS)
def test_empty_targets_give_an_empty_array_of_the_dtype(backend, batch, pair, dtype):
    for empty in ([], (), iter([])):
        out = getattr(backend, batch)(b"abc", empty)
        assert out.dtype == dtype and out.shape == (0,)


@st.composite
def query_and_targets(draw, equal_length):
    m = draw(lengths)
    query = build(draw(kinds), draw(st.lists(st.integers(0, 3), min_size=m, max_size=m)))
    count = draw(st.integers(0, 6))
    targets = []
    for _ in range(count):
        n = m if equal_length else draw(lengths)
        symbols = draw(st.lists(st.integers(0, 3), min_size=n, max_size=n))
        targets.append(build(draw(kinds), symbols))
    return query, targets


def pair_values(backend, pair, query, targets):
    """The pair function on every target, or the exception the first failing one raises."""
    try:
        return [getattr(backend, pair)(query, t) for t in targets], None
    except (TypeError, ValueError) as e:
        return None, e


@given(data=st.one_of(query_and_targets(equal_length=False), query_and_targets(equal_length=True)))
def test_arrays_match_the_pair_functions(backend, data):
    query, targets = data
    for batch, pair, dtype in ARRAYS:
        expected, error = pair_values(backend, pair, query, targets)
        for given_targets in (targets, tuple(targets), (t for t in targets)):
            if error is not None:
                with pytest.raises(type(error)):
                    getattr(backend, batch)(query, given_targets)
                continue
            out = getattr(backend, batch)(query, given_targets)
            assert out.dtype == dtype and out.shape == (len(targets),)
            assert out.tolist() == expected


def test_indel_scores_mix_byte_and_token_paths(backend):
    assert backend.indel_scores(b"abc", [b"abd", "abc", [97, 98, 99]]).tolist() == [2, 0, 0]


HAMMING_ERRORS = [
    ([b"abd", b"ab"],
     "Hamming requires equal-length inputs (target index 1 has length 2, query has length 3)"),
    ([[1, 2, 3], b"ab"],
     "Hamming requires equal-length inputs (query has length 3, target has length 2)"),
    ([b"ab", [1, 2, 3]],
     "Hamming requires equal-length inputs (target index 0 has length 2, query has length 3)"),
]


@pytest.mark.parametrize("targets,text", HAMMING_ERRORS)
@pytest.mark.parametrize("name", ["hamming_scores", "hamming_normalized_scores",
                                  "hamming_top_k", "hamming_normalized_top_k"])
def test_hamming_length_messages_of_many_targets(backend, name, targets, text):
    with pytest.raises(ValueError) as info:
        getattr(backend, name)(b"abc", targets)
    assert str(info.value) == text


@pytest.mark.parametrize("name", ["hamming_scores", "indel_normalized_scores", "hamming_top_k",
                                  "indel_normalized_top_k"])
@pytest.mark.parametrize("targets", [5, None, 1.5])
def test_targets_must_be_iterable(backend, name, targets):
    with pytest.raises(TypeError) as info:
        getattr(backend, name)(b"abc", targets)
    assert str(info.value) == "targets must be a sequence of target sequences"


def test_top_k_rejects_a_negative_k(backend):
    with pytest.raises(TypeError, match="incompatible function arguments"):
        backend.indel_top_k(b"a", [b"a"], -1)


def test_arrays_own_their_buffers(backend):
    a = backend.indel_scores(b"abc", [b"abd", b"", b"abc"])
    b = backend.indel_scores(b"abc", [b"abd", b"", b"abc"])
    assert a.flags.c_contiguous and a.flags.writeable
    a[0] = 99
    assert b.tolist() == [2, 3, 0]
    view = a[1:]
    del a
    gc.collect()
    assert view.tolist() == [3, 0]


def hamming_targets(distances, length):
    return [b"b" * d + b"a" * (length - d) for d in distances]


# Distances that give chosen scores, with ties and NaN-free heaps, and the order the heap keeps.
TOP_K_ORDER = [
    ("hamming_top_k", [5, 3, 8, 1, 4], 8, 3, [4, 3, 1]),
    ("hamming_normalized_top_k", [2, 3, 1, 0, 4], 4, 3, [0, 2, 3]),
    ("hamming_normalized_top_k", [1, 1, 1, 1], 4, 2, [1, 0]),
    ("hamming_normalized_top_k", [8, 1, 5, 1, 3, 9], 10, 2, [1, 3]),
    ("hamming_top_k", [2, 2, 2], 2, 0, []),
    ("hamming_top_k", [2, 0, 1], 2, 3, [0, 1, 2]),
    ("hamming_top_k", [2, 0, 1], 2, 10, [0, 1, 2]),
    ("hamming_top_k", [2, 0, 1, 0], 2, 1, [1]),
]


@pytest.mark.parametrize("name,distances,length,k,indices", TOP_K_ORDER)
def test_top_k_heap_order(backend, name, distances, length, k, indices):
    targets = hamming_targets(distances, length)
    out = getattr(backend, name)(b"a" * length, targets, k)
    assert [i for _, _, i in out] == indices
    for target, score, index in out:
        assert target is targets[index]


def test_indel_top_k_from_a_list_and_a_generator(backend):
    targets = [b"aaaaa", b"aaa", b"a" * 8, b"a", b"aaaa"]
    expected = [(b"aaaa", 4, 4), (b"a", 1, 3), (b"aaa", 3, 1)]
    assert backend.indel_top_k(b"", targets, 3) == expected
    assert backend.indel_top_k(b"", (t for t in targets), 3) == expected


@given(data=query_and_targets(equal_length=False), k=st.integers(0, 8))
def test_top_k_matches_the_scores_and_the_heap_order(backend, data, k):
    query, targets = data
    for top_k, scores, larger in [
        ("indel_top_k", "indel_scores", False),
        ("indel_normalized_top_k", "indel_normalized_scores", True),
    ]:
        try:
            values = getattr(backend, scores)(query, targets).tolist()
        except TypeError:
            continue
        out = getattr(backend, top_k)(query, iter(targets), k)
        assert [i for _, _, i in out] == ref.top_k_heap_order(values, k, larger)
        assert all(t is targets[i] and s == values[i] for t, s, i in out)
        kept = sorted((s for _, s, _ in out), reverse=larger)
        assert kept == ref.top_k_best_scores(values, k, larger)


def test_query_iterable_once_serves_every_target(backend):
    targets = [[1, 2], [2, 1], [1]]
    expected = backend.indel_scores([1, 2], targets).tolist()
    assert backend.indel_scores(iter([1, 2]), targets).tolist() == expected
    normalized = backend.hamming_normalized_scores((x for x in [1, 2]), targets[:2])
    assert normalized.tolist() == [1.0, 0.0]
