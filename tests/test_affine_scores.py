"""Affine-gap scores of the prepared objects against the plain Gotoh reference."""

import gc

import numpy as np
import pytest
from hypothesis import given, strategies as st

from reference import needleman_wunsch, smith_waterman, smith_waterman_striped

GAPS = [(-5, -1), (-1, -5), (-3, -1), (-1, -3), (2, -1), (-2, 1)]
WIDTHS = [None, 0, 8, 16, 32, 64]


def automatic_width(scores, total_length):
    bound = max(abs(s) for s in scores) * total_length
    for width, top in ((8, 127), (16, 32767), (32, 2**31 - 1)):
        if bound <= top:
            return width
    return 64


def admissible(width, match, mismatch, gaps, total_length):
    return not width or width >= automatic_width((match, mismatch) + gaps, total_length)


def local_prepared(m, query, target, gaps, match=2, mismatch=-1, width=None):
    prepared = m._prepare_smith_waterman_affine_score(
        query, target, match_score=match, mismatch_score=mismatch, gap_open_score=gaps[0],
        gap_extend_score=gaps[1], width=width)
    first = m._smith_waterman_affine_score_prepared(prepared)
    assert m._smith_waterman_affine_farrar_score_prepared(prepared) == first
    farrar = m._prepare_smith_waterman_affine_farrar_score(
        query, target, match_score=match, mismatch_score=mismatch, gap_open_score=gaps[0],
        gap_extend_score=gaps[1], width=width)
    assert m._smith_waterman_affine_farrar_score_prepared(farrar) == first
    return first


def global_prepared(m, query, target, gaps, match=2, mismatch=-1, width=None):
    prepared = m._prepare_needleman_wunsch_affine_score(
        query, target, match_score=match, mismatch_score=mismatch, gap_open_score=gaps[0],
        gap_extend_score=gaps[1], width=width)
    first = m._needleman_wunsch_affine_score_prepared(prepared)
    assert m._needleman_wunsch_affine_score_prepared(prepared) == first
    return first


def local_expected(query, target, gaps, match=2, mismatch=-1):
    """The striped kernels score a gap run from the border 0 for its first symbol; with gap
    values of 0 or less that is plain Gotoh."""
    striped = smith_waterman_striped(query, target, match, mismatch, *gaps)
    if max(gaps) <= 0:
        assert striped == smith_waterman(query, target, match, mismatch, *gaps)
    return striped


texts = st.text(alphabet="ACGT\u0101", max_size=130)
sequences = st.one_of(st.binary(max_size=130).map(lambda b: bytes(c % 4 + 65 for c in b)), texts)


@given(query=sequences, target=sequences, gaps=st.sampled_from(GAPS),
       scores=st.sampled_from([(2, -1), (3, 1), (1, -3)]), width=st.sampled_from(WIDTHS))
def test_local_and_global_scores_match_gotoh(backend, query, target, gaps, scores, width):
    if type(query) is not type(target):
        target = query.__class__(target.encode() if isinstance(query, bytes) else target.decode())
    match, mismatch = scores
    if not admissible(width, match, mismatch, gaps, len(query) + len(target)):
        with pytest.raises(ValueError, match="narrower than the automatically selected"):
            local_prepared(backend, query, target, gaps, match, mismatch, width)
        return
    assert local_prepared(backend, query, target, gaps, match, mismatch, width) == \
        local_expected(query, target, gaps, match, mismatch)
    assert global_prepared(backend, query, target, gaps, match, mismatch, width) == \
        needleman_wunsch(query, target, match, mismatch, *gaps)


@st.composite
def query_and_targets(draw):
    """A query of up to four segments at every lane width, and targets made of its pieces with
    stretches left out (long vertical gaps across lanes), symbols changed and other symbols."""
    length = draw(st.integers(1, 140))
    query = draw(st.binary(min_size=length, max_size=length).map(
        lambda b: bytes(c % 3 + 65 for c in b)))
    targets = []
    for _ in range(draw(st.integers(1, 3))):
        a, b, c, d = sorted(draw(st.lists(st.integers(0, len(query)), min_size=4, max_size=4)))
        noise = draw(st.binary(max_size=40).map(lambda b: bytes(c % 4 + 65 for c in b)))
        targets.append(query[a:b] + noise[:len(noise) // 2] + query[c:d] + noise[len(noise) // 2:])
    return query, targets


# gap_open <= gap_extend <= 0, the extension-only kernel: ordinary, free and equal extensions
EXTENDING = [(-3, -1), (-6, 0), (-2, -2), (0, 0), (-11, -1)]


@given(sequences=query_and_targets(), gaps=st.sampled_from(EXTENDING),
       scores=st.sampled_from([(2, -1), (1, -3), (3, 1), (-1, -2)]))
def test_extending_gaps_across_lanes_and_columns(backend, sequences, gaps, scores):
    m = backend
    query, targets = sequences
    match, mismatch = scores
    expected = [smith_waterman(query, t, match, mismatch, *gaps) for t in targets]
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gaps[0],
              gap_extend_score=gaps[1])
    for width in (None, 16, 32, 64):
        assert [local_prepared(m, query, t, gaps, match, mismatch, width) for t in targets] == \
            expected
    if hasattr(m, "_prepare_smith_waterman_affine_scores"):
        for width in (None, 32):
            batch = m._prepare_smith_waterman_affine_scores(query, targets, width=width, **kw)
            assert m._smith_waterman_affine_scores_prepared(batch).tolist() == expected


@pytest.mark.parametrize("length", [1023, 1024, 1025])
@pytest.mark.parametrize("gaps", [(-5, -1), (-1, -5), (2, -1)])
def test_long_queries_at_every_width(backend, length, gaps):
    query = bytes(b"ACGT"[(i * 7 + i // 5) % 4] for i in range(length))
    target = query[300:340] + b"TTAC" + query[500:530]
    local = local_expected(query, target, gaps)
    glob = needleman_wunsch(target, query[:90], 2, -1, *gaps)
    for width in (None, 16, 32, 64):
        assert local_prepared(backend, query, target, gaps, width=width) == local
        assert global_prepared(backend, target, query[:90], gaps, width=width) == glob


@pytest.mark.parametrize("gaps", [(-3, -1), (-1, -3), (2, -1), (-2, 1)])
@pytest.mark.parametrize("query_length", [32, 64, 65])
def test_global_square_exact_and_padded_forms(backend, gaps, query_length):
    query = bytes(b"ACGT"[(i * 5 + i // 3) % 4] for i in range(query_length))
    for target in (query[::-1], query[:20] + query[30:], query + b"G"):
        for width in (None, 16, 32, 64):
            assert global_prepared(backend, query, target, gaps, width=width) == \
                needleman_wunsch(query, target, 2, -1, *gaps)


@pytest.mark.parametrize("gaps", [(-5, -1), (-1, -5), (2, -1)])
def test_square_1024_agrees_across_widths(backend, gaps):
    query = bytes(b"ACGT"[(i * 13 + i // 7) % 4] for i in range(1024))
    target = bytes(b"ACGT"[(i * 11 + i // 3) % 4] for i in range(1024))
    scores = {w: global_prepared(backend, query, target, gaps, width=w) for w in (16, 32, 64)}
    assert scores[16] == scores[32] == scores[64]
    local = {w: local_prepared(backend, query, target, gaps, width=w) for w in (16, 32, 64)}
    assert local[16] == local[32] == local[64]


KNOWN = [
    # kind, query, target, (match, mismatch), (gap_open, gap_extend), score
    ("local", b"AC", b"AC", (2, -1), (-20, -10), 4),
    # the spare lanes past a one-symbol query never count
    ("local", b"A", b"BBBB", (3, 1), (-2, -1), 1),
    # the first gap symbol from the border earns nothing in the striped kernels
    ("local", b"A", b"BB", (1, -1), (-1, 2), 2),
    ("global", b"", b"ABC", (2, -1), (-5, -2), -9),
    ("global", b"AB", b"", (2, -1), (-5, -2), -7),
    ("global", b"", b"", (2, -1), (-5, -2), 0),
    ("global", b"ACGT", b"AGT", (2, -1), (-3, -1), 3),
    ("global", b"ACGT", b"ACGT", (2, -1), (-3, -1), 8),
    ("global", b"A", b"AAAA", (2, -1), (-3, -1), -3),
    # gap_extend below gap_open: a long gap scores as repeated openings
    ("global", b"AAAA", b"A", (2, -1), (-1, -3), -1),
    ("global", b"AC", b"CA", (1, -1), (2, -1), 8),
    ("global", b"ACGTACGT", b"TTT", (1, -2), (-2, 1), 5),
]


@pytest.mark.parametrize("kind, query, target, scores, gaps, expected", KNOWN)
def test_known_answers(backend, kind, query, target, scores, gaps, expected):
    run = local_prepared if kind == "local" else global_prepared
    assert run(backend, query, target, gaps, *scores) == expected


def test_crossed_kinds_score_as_the_evaluating_function(backend):
    m = backend
    local = m._prepare_smith_waterman_affine_score(b"ACGT", b"AGT", gap_open_score=-3,
                                                   gap_extend_score=-1)
    glob = m._prepare_needleman_wunsch_affine_score(b"ACGT", b"AGT", gap_open_score=-3,
                                                    gap_extend_score=-1)
    for prepared in (local, glob):
        assert m._needleman_wunsch_affine_score_prepared(prepared) == 3
        assert m._smith_waterman_affine_score_prepared(prepared) == 4


def test_one_shot_iterables_are_read_once(backend):
    m = backend
    local = m._prepare_smith_waterman_affine_score(iter(b"ACGT"), (c for c in b"AGT"),
                                                   gap_open_score=-3, gap_extend_score=-1)
    assert m._smith_waterman_affine_score_prepared(local) == 4
    glob = m._prepare_needleman_wunsch_affine_score(iter("ACGT"), iter("AGT"),
                                                    gap_open_score=-3, gap_extend_score=-1)
    assert m._needleman_wunsch_affine_score_prepared(glob) == 3


def test_prepared_objects_outlive_their_inputs(backend):
    m = backend
    query, target = bytearray(b"ACGTACGT"), bytearray(b"ACGAACGT")
    prepared = m._prepare_smith_waterman_affine_score(query, target, gap_open_score=-5,
                                                      gap_extend_score=-1)
    del query, target
    gc.collect()
    assert [m._smith_waterman_affine_score_prepared(prepared) for _ in range(3)] == [13] * 3


def test_batch_scores_match_pairs(avx2):
    m = avx2
    query = b"ACGTTGCAACGT"
    targets = [b"ACGT", b"", b"TTTT", b"AGT", query, query[::-1], b"G" * 40]
    for gaps in GAPS:
        kw = dict(gap_open_score=gaps[0], gap_extend_score=gaps[1])
        for prepare, evaluate, one in (
            (m._prepare_smith_waterman_affine_scores, m._smith_waterman_affine_scores_prepared,
             lambda t: local_expected(query, t, gaps)),
            (m._prepare_smith_waterman_affine_farrar_scores,
             m._smith_waterman_affine_farrar_scores_prepared,
             lambda t: local_expected(query, t, gaps)),
            (m._prepare_needleman_wunsch_affine_scores,
             m._needleman_wunsch_affine_scores_prepared,
             lambda t: needleman_wunsch(query, t, 2, -1, *gaps)),
        ):
            prepared = prepare(query, iter(targets), **kw)
            first = evaluate(prepared)
            assert first.dtype == np.int64 and first.shape == (len(targets),)
            assert first.tolist() == [one(t) for t in targets] == evaluate(prepared).tolist()


def test_batch_edge_cases(avx2):
    m = avx2
    empty = m._prepare_smith_waterman_affine_scores(b"ACGT", [], gap_open_score=-3,
                                                    gap_extend_score=-1)
    result = m._smith_waterman_affine_scores_prepared(empty)
    assert result.dtype == np.int64 and result.shape == (0,)
    no_query = m._prepare_needleman_wunsch_affine_scores(b"", [b"ABC", b"", b"A"],
                                                         gap_open_score=-5, gap_extend_score=-2)
    assert m._needleman_wunsch_affine_scores_prepared(no_query).tolist() == [-9, 0, -5]
    assert m._smith_waterman_affine_scores_prepared(no_query).tolist() == [0, 0, 0]
    local = m._prepare_smith_waterman_affine_scores(b"ACGT", [b"ACGT", b"AGT"],
                                                    gap_open_score=-3, gap_extend_score=-1)
    assert m._needleman_wunsch_affine_scores_prepared(local).tolist() == [8, 3]
    with pytest.raises(TypeError, match="targets must be a sequence of target sequences"):
        m._prepare_smith_waterman_affine_scores(b"A", 5)
    with pytest.raises(ValueError, match="at most 256 distinct symbols"):
        m._prepare_smith_waterman_affine_scores("a", [chr(0x100 + i) for i in range(256)],
                                                gap_open_score=-3, gap_extend_score=-1)


def test_classes_refuse_construction_and_wrong_objects(backend):
    m = backend
    single = m._prepare_smith_waterman_affine_score(b"A", b"A")
    with pytest.raises(TypeError):
        m._PreparedAffineScore()
    for evaluate in (m._smith_waterman_affine_score_prepared,
                     m._smith_waterman_affine_farrar_score_prepared,
                     m._needleman_wunsch_affine_score_prepared):
        for wrong in (None, b"A", 5):
            with pytest.raises(TypeError):
                evaluate(wrong)
    if hasattr(m, "_PreparedAffineScoreBatch"):
        batch = m._prepare_smith_waterman_affine_scores(b"A", [b"A"])
        with pytest.raises(TypeError):
            m._PreparedAffineScoreBatch()
        for evaluate in (m._smith_waterman_affine_score_prepared,
                         m._needleman_wunsch_affine_score_prepared):
            with pytest.raises(TypeError):
                evaluate(batch)
        for evaluate in (m._smith_waterman_affine_scores_prepared,
                         m._smith_waterman_affine_farrar_scores_prepared,
                         m._needleman_wunsch_affine_scores_prepared):
            with pytest.raises(TypeError):
                evaluate(single)
    else:
        for name in ("_PreparedAffineScoreBatch", "_prepare_smith_waterman_affine_scores",
                     "_smith_waterman_affine_scores_prepared",
                     "_prepare_needleman_wunsch_affine_scores",
                     "_needleman_wunsch_affine_scores_prepared"):
            assert not hasattr(m, name)


ERRORS = [
    (dict(width=1.5, gap_open_score=1.5), RuntimeError, "std::bad_cast"),
    (dict(gap_open_score=1.5), RuntimeError, "std::bad_cast"),
    (dict(gap_extend_score="x"), RuntimeError, "std::bad_cast"),
    (dict(width=7), ValueError, "width must be None, 0, 8, 16, 32, or 64"),
    (dict(target="A"), TypeError, "bytes and str inputs cannot be aligned directly"),
    (dict(query="\u0101" * 2, target="\u0101", width=8), None, None),
    (dict(match_score=2**62, target=b"AA"), OverflowError, "exceeds the 64-bit kernel capacity"),
]


@pytest.mark.parametrize("kwargs, error, text", ERRORS)
def test_argument_errors(backend, kwargs, error, text):
    kwargs = dict(kwargs)
    args = (kwargs.pop("query", b"A"), kwargs.pop("target", b"A"))
    for prepare in (backend._prepare_smith_waterman_affine_score,
                    backend._prepare_needleman_wunsch_affine_score):
        if error is None:
            prepare(*args, **kwargs)
            continue
        with pytest.raises(error, match=text):
            prepare(*args, **kwargs)


def test_signatures(backend):
    m = backend
    assert m._prepare_needleman_wunsch_affine_score.__doc__.startswith(
        "_prepare_needleman_wunsch_affine_score(query: object, target: object, *, "
        "match_score: int = 2, mismatch_score: int = -1, gap_score: int = -1, "
        "gap_open_score: object = None, gap_extend_score: object = None, "
        "width: object = None) -> _PreparedAffineScore")
    with pytest.raises(TypeError):
        m._prepare_smith_waterman_affine_score(b"A", b"A", 3)
