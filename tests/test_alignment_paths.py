"""Alignment paths, path information, CIGARs and digests against the traceback references."""

import gc
import weakref

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from conftest import BACKENDS, backend_runs, load_backend
from reference import (
    affine_cigar_alignment,
    affine_traceback,
    alignment_score,
    alignment_score_rows,
    alignment_symbols,
    cigar_digest,
    cigar_text,
    expand_cigar,
    linear_traceback,
    rescore,
)

PATH_BACKENDS = [n for n in sorted(BACKENDS)
                 if hasattr(load_backend(n), "smith_waterman_path_info")]


@pytest.fixture(params=PATH_BACKENDS)
def paths(request):
    """A module that binds the path functions and that this processor runs."""
    if not backend_runs(request.param):
        pytest.skip(f"processor cannot run the {request.param} backend")
    return load_backend(request.param)


def striped(module):
    """Whether the module has the vector traceback engines: its local linear alignments with a
    gap of 0 or less come from the score-first masked engine (the full-matrix alignment, bit
    for bit), its affine paths from the striped tracebacks, and its affine path information
    from the affine CIGAR engine started with the known score."""
    return module.__name__ == "tarnwick._avx2"


def scores_of(match, mismatch, gap_open, gap_extend):
    return dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
                gap_extend_score=gap_extend)


def admissible_widths(query, target, *scores):
    """Widths every encoder of a path call accepts: the score bound fits the signed cell and,
    for the generic encoding of str, the largest code point the unsigned token."""
    bound = max(abs(s) for s in scores) * (len(query) + len(target))
    token = max(map(ord, query + target), default=0) if isinstance(query, str) and isinstance(
        target, str) else 0
    limits = {8: 127, 16: 32767, 32: 2**31 - 1, 64: 2**63 - 1}
    return [w for w, top in limits.items() if bound <= top and token < 2**w]


def path_tuple(path):
    return (path.score, path.query_start, path.query_end, path.target_start, path.target_end,
            path.operations)


Q_BAND = b"f" * 60 + b"0123456789" + b"f" * 30
T_BAND = b"0123456789" + b"g" * 45 + b"0123456789" + b"g" * 35


@pytest.mark.parametrize("function, args, kwargs, expected", [
    ("smith_waterman_path_info", (b"ACGT", b"AGT"), {}, (5, 0, 4, 0, 3, "1=1D2=")),
    ("smith_waterman_path_info", (b"ABC", b"XABCX"), dict(mismatch_score=-3),
     (6, 0, 3, 1, 4, "3=")),
    # Local with a positive gap: alignments may end, and begin, with gaps; up beats left.
    ("smith_waterman_path_info", (b"a", b"ab"), dict(gap_score=1), (3, 0, 1, 0, 2, "1=1I")),
    ("smith_waterman_path_info", (b"b", b"c"), dict(gap_score=1), (1, 0, 1, 1, 1, "1D")),
    # The first maximum in row order ends the alignment.
    ("smith_waterman_path_info", (b"AA", b"A"), scores_of(2, -1, -3, -1), (2, 0, 1, 0, 1, "1=")),
    ("smith_waterman_path_info", (b"XABY", b"ZABW"), scores_of(2, -1, -3, -1),
     (4, 1, 3, 1, 3, "2=")),
    ("smith_waterman_path_info", (b"ACGGT", b"ACT"), scores_of(5, -4, -3, -1),
     (11, 0, 5, 0, 3, "2=2D1=")),
    ("smith_waterman_path_info", (b"ACT", b"ACGGT"), scores_of(5, -4, -3, -1),
     (11, 0, 3, 0, 5, "2=2I1=")),
    ("smith_waterman_path_info", (b"A", b"B"), scores_of(2, -1, -3, -1), (0, 0, 0, 0, 0, "")),
    # The masked engine: the smaller query end wins over the smaller target end; a vertical
    # gap that ties a horizontal one is recorded as 'D'; spare lanes never decide anything.
    ("smith_waterman_path_info", (b"AB", b"BA"), {}, (2, 0, 1, 1, 2, "1=")),
    ("smith_waterman_path_info", (b"ABAB", b"BAAB"), dict(mismatch_score=-3),
     (5, 0, 4, 1, 4, "1=1D2=")),
    ("smith_waterman_path_info", (b"A", b"BBBB"), dict(match_score=3, mismatch_score=1),
     (1, 0, 1, 0, 1, "1X")),
    ("needleman_wunsch_path_info", (b"ab", b"b"), {}, (1, 0, 2, 0, 1, "1D1=")),
    ("needleman_wunsch_path_info", (b"", b"ACGTA"), dict(gap_open_score=-3, gap_extend_score=-1),
     (-7, 0, 0, 0, 5, "5I")),
    ("needleman_wunsch_path_info", (b"AB", b""), {}, (-2, 0, 2, 0, 0, "2D")),
    ("needleman_wunsch_path_info", (b"", b""), scores_of(2, -1, -3, -1), (0, 0, 0, 0, 0, "")),
    ("needleman_wunsch_path_info", (b"A", b"AA"), scores_of(2, -1, -3, -1),
     (-1, 0, 1, 0, 2, "1I1=")),
    ("needleman_wunsch_path_info", (b"ABA", b"BAB"), scores_of(2, -1, -3, -1),
     (-2, 0, 3, 0, 3, "1I2=1D")),
    ("needleman_wunsch_path_info", (b"A", b"BAAB"), scores_of(2, -1, -3, -1),
     (-5, 0, 1, 0, 4, "1I1=2I")),
    ("needleman_wunsch_path_info", (b"ABBA", b"B"), scores_of(2, -1, -3, -1),
     (-5, 0, 4, 0, 1, "1D1=2D")),
    ("needleman_wunsch_path_info", (b"GA", b"AG"), scores_of(2, -1, -1, -1 + 0),
     (0, 0, 2, 0, 2, "1I1=1D")),
    ("needleman_wunsch_cigar", (b"AC", b"C"), dict(gap_open_score=-3, gap_extend_score=-1),
     "1D1="),
    ("needleman_wunsch_cigar", (b"AAAC", b"AC"), dict(gap_open_score=-3, gap_extend_score=-1),
     "2D2="),
    ("needleman_wunsch_cigar", (b"A", b"AA"), {}, "1I1="),
    ("needleman_wunsch_cigar", (b"AB", b"BA"), {}, "1I1=1D"),
    ("needleman_wunsch_cigar", (b"GATTACA", b"GCATGCU"), {}, "1=1I1=1D1=1X1=1X"),
    ("needleman_wunsch_trade_cigar", (b"", b"ACGTA"), {}, "5I"),
    ("needleman_wunsch_trace_cigar", (b"ACG", b""), {}, "3D"),
    # The banded attempt reproduces the optimum inside its band: target [55, 65).
    ("smith_waterman_cigar", (Q_BAND, T_BAND), scores_of(2, -1, -3, -1), "10="),
    ("smith_waterman_trace_cigar", (b"ACGT", b"AGT"), {}, "1=1D2="),
    ("_smith_waterman_cigar_digest", (b"", b"A"), {}, 4953163356653287321),
    ("_smith_waterman_cigar_digest", (b"", b"A"), scores_of(2, -1, -3, -1), 4953163356653287321),
    ("_needleman_wunsch_cigar_digest", (b"ACGT", b"ACGT"), {}, 7717011764544545390),
    ("_needleman_wunsch_cigar_digest", (b"A", b"AA"), {}, 13910781263232765),
])
def test_known_answers(paths, function, args, kwargs, expected):
    result = getattr(paths, function)(*args, **kwargs)
    if isinstance(expected, tuple):
        assert path_tuple(result)[:5] == expected[:5] and result.cigar == expected[5]
    else:
        assert result == expected


# Small alphabets make ties common; gap models of both signs, linear and affine.
GAPS = [(-1, -1), (0, 0), (-2, -2), (1, 1), (-3, -1), (-1, -3), (-5, -1), (-2, 1), (1, -2)]
sequences = st.one_of(
    st.binary(min_size=0, max_size=30).map(lambda b: bytes(x % 3 + 65 for x in b)),
    st.text("ab\u00e9\u4e00\U0001f600", max_size=30),
    st.lists(st.integers(0, 3), max_size=30),
)


def expected_path(query, target, match, mismatch, gap_open, gap_extend, local):
    if gap_open == gap_extend:
        return linear_traceback(query, target, match, mismatch, gap_open, local)
    return affine_traceback(query, target, match, mismatch, gap_open, gap_extend, local)


def expected_alignments(module, query, target, match, mismatch, gap_open, gap_extend, local):
    """The path information and the path a module returns, as reference tuples."""
    if gap_open == gap_extend or not striped(module):
        both = expected_path(query, target, match, mismatch, gap_open, gap_extend, local)
        return both, both
    info = affine_cigar_alignment(query, target, match, mismatch, gap_open, gap_extend, local)
    path = affine_traceback(query, target, match, mismatch, gap_open, gap_extend, local,
                            free_border=local)
    return info, path


def assert_path(path, expected, query, target, match, mismatch, gap_open, gap_extend):
    assert path_tuple(path) == expected
    ops = path.operations
    assert path.cigar == cigar_text(ops)
    assert (path.matches, path.mismatches, path.insertions, path.deletions,
            path.aligned_length) == (ops.count("="), ops.count("X"), ops.count("I"),
                                     ops.count("D"), len(ops))
    score, qe, te = rescore(query, target, ops, match, mismatch, gap_open, gap_extend,
                            path.query_start, path.target_start)
    assert (qe, te) == (path.query_end, path.target_end)
    if gap_extend >= gap_open:
        assert score == path.score


def render(side, ops, start, gap_letter, kind):
    out, k = [], start
    for op in ops:
        if op == gap_letter:
            out.append(None if kind is tuple else "-")
        else:
            out.append(side[k])
            k += 1
    if kind is bytes:
        return bytes(x if isinstance(x, int) else ord(x) for x in out)
    if kind is str:
        return "".join(out)
    return tuple(out)


@settings(max_examples=150)
@given(query=sequences, target=sequences, match=st.integers(1, 3),
       mismatch=st.integers(-3, 1), gaps=st.sampled_from(GAPS), local=st.booleans())
def test_paths_follow_the_reference(paths, query, target, match, mismatch, gaps, local):
    gap_open, gap_extend = gaps
    try:
        alignment_symbols(query, target)
    except TypeError:
        return
    check_alignments(paths, query, target, match, mismatch, gap_open, gap_extend, local)


def check_alignments(paths, query, target, match, mismatch, gap_open, gap_extend, local,
                     widths=None):
    info_model, path_model = expected_alignments(paths, query, target, match, mismatch,
                                                 gap_open, gap_extend, local)
    kw = scores_of(match, mismatch, gap_open, gap_extend)
    prefix = "smith_waterman" if local else "needleman_wunsch"
    if widths is None:
        widths = admissible_widths(query, target, match, mismatch, gap_open, gap_extend)
    for width in widths:
        info = getattr(paths, prefix + "_path_info")(query, target, width=width, **kw)
        assert_path(info, info_model, query, target, match, mismatch, gap_open, gap_extend)
        result = getattr(paths, prefix + "_path")(query, target, width=width, **kw)
        assert (result.score, result.query_start, result.query_end, result.target_start,
                result.target_end, result.operations) == path_model
        kind = type(query) if type(query) is type(target) and not isinstance(query, list) \
            else tuple
        a, b = (query, target) if kind is not tuple else (list(query), list(target))
        assert result.aligned_query == render(a, path_model[5], path_model[1], "I", kind)
        assert result.aligned_target == render(b, path_model[5], path_model[3], "D", kind)
        cigar = getattr(paths, prefix + "_cigar")(query, target, width=width, **kw)
        if gap_open != gap_extend:
            model = affine_cigar_alignment(query, target, match, mismatch, gap_open,
                                           gap_extend, local)
            assert cigar == cigar_text(model[5])
        if gap_open == gap_extend or striped(paths):
            assert cigar == info.cigar
        assert getattr(paths, prefix + "_trace_cigar")(query, target, width=width, **kw) == cigar
        digest = getattr(paths, f"_{prefix}_cigar_digest")(query, target, width=width, **kw)
        assert digest == cigar_digest(cigar)


# Queries around the lane counts of every width (4, 8, 16 and 32 lanes): several segments,
# spare lanes, gaps that cross lanes and reach them only through the repair passes.
long_sequences = st.integers(0, 130).flatmap(
    lambda n: st.binary(min_size=n, max_size=n).map(lambda b: bytes(x % 4 + 65 for x in b)))


@settings(max_examples=150, deadline=None)
@given(query=long_sequences, target=st.binary(max_size=40).map(
           lambda b: bytes(x % 4 + 65 for x in b)),
       mismatch=st.integers(-3, 0), gaps=st.sampled_from(GAPS), local=st.booleans())
def test_striped_and_masked_engines_at_lane_boundaries(paths, query, target, mismatch, gaps,
                                                       local):
    check_alignments(paths, query, target, 2, mismatch, *gaps, local)


dna = st.text("ACGT", min_size=30, max_size=130)


@settings(max_examples=40)
@given(query=dna, target=dna, gaps=st.sampled_from([(-3, -1), (-1, -3), (-2, 1), (-1, -1)]),
       local=st.booleans())
def test_affine_cigars_inside_and_beyond_the_band(paths, query, target, gaps, local):
    # Long enough for the banded attempt: the text is the band's when it reproduces the
    # optimum and stays inside, else the full matrix's.
    gap_open, gap_extend = gaps
    prefix = "smith_waterman" if local else "needleman_wunsch"
    kw = scores_of(2, -1, gap_open, gap_extend)
    cigar = getattr(paths, prefix + "_cigar")(query, target, **kw)
    if gap_open != gap_extend:
        model = affine_cigar_alignment(query, target, 2, -1, gap_open, gap_extend, local)
    else:
        model = linear_traceback(query, target, 2, -1, gap_open, local)
    assert cigar == cigar_text(model[5])
    info = getattr(paths, prefix + "_path_info")(query, target, **kw)
    assert info.score == alignment_score(query, target, 2, -1, gap_open, gap_extend, local)


def related(seed, length, edits):
    import random

    rng = random.Random(seed)
    a = [rng.choice("ACGT") for _ in range(length)]
    b = list(a)
    for _ in range(edits):
        k = rng.randrange(len(b))
        kind = rng.randrange(3)
        if kind == 0:
            b[k] = rng.choice("ACGT")
        elif kind == 1:
            del b[k]
        else:
            b.insert(k, rng.choice("ACGT"))
    return "".join(a).encode(), "".join(b).encode()


@pytest.mark.parametrize("length, gaps", [
    (1000, (-1, -1)), (1100, (-3, -1)), (1030, (-2, -2)), (1200, (-5, -1)),
])
def test_long_pairs_score_the_optimum(paths, length, gaps):
    query, target = related(length, length, length // 10)
    kw = scores_of(2, -1, *gaps)
    for local in (True, False):
        prefix = "smith_waterman" if local else "needleman_wunsch"
        optimum = alignment_score_rows(query, target, 2, -1, *gaps, local=local)
        info = getattr(paths, prefix + "_path_info")(query, target, **kw)
        assert info.score == optimum
        result = getattr(paths, prefix + "_path")(query, target, **kw)
        assert result.score == optimum
        assert rescore(query, target, result.operations, 2, -1, *gaps, result.query_start,
                       result.target_start) == (optimum, result.query_end, result.target_end)
        for cigar in (info.cigar, getattr(paths, prefix + "_cigar")(query, target, **kw)):
            ops = expand_cigar(cigar)
            start = (info.query_start, info.target_start) if cigar == info.cigar else None
            if start is None and local:
                continue  # the CIGAR alone carries no start; its path twin checks it
            assert rescore(query, target, ops, 2, -1, *gaps, *(start or (0, 0)))[0] == optimum


@pytest.mark.parametrize("length", [4120, 4300])
def test_linear_space_cigar_above_the_full_matrix(paths, length):
    # More than 0xFFFFFF cells: divide and conquer, another optimum than the full matrix
    # perhaps, but the same score and both inputs consumed.
    query, target = related(length, length, 300)
    m, n = len(query), len(target)
    assert m * n > 0xFFFFFF
    cigar = paths.needleman_wunsch_cigar(query, target)
    score, qe, te = rescore(query, target, expand_cigar(cigar), 2, -1, -1)
    assert (qe, te) == (m, n)
    assert score == alignment_score_rows(query, target, 2, -1, -1, local=False)


def test_linear_space_split_ties(paths):
    assert paths.needleman_wunsch_cigar(b"A" * 4096, b"A" * 4097) == "4064=1I32="
    assert paths.needleman_wunsch_cigar(b"A" * 4097, b"A" * 4096) == "1D4096="
    # A one-symbol query view is one block, whatever the target's length.
    assert paths.needleman_wunsch_cigar(b"AB", b"A" + b"C" * 8388606 + b"B") == "1=8388606I1="


def test_rendering_keeps_the_callers_objects(paths):
    # Items equal but distinct render as each side's own objects; str code points of every
    # storage width, a lone surrogate included, render as the same characters.
    one, one_float = 1, 1.0
    result = paths.smith_waterman_path([one, "x"], [one_float, "x"])
    assert result.aligned_query[0] is one and result.aligned_target[0] is one_float
    result = paths.needleman_wunsch_path("a\ud800\U0001f600\u00e9", "a\ud800\u00e9")
    assert (result.aligned_query, result.aligned_target) == (
        "a\ud800\U0001f600\u00e9", "a\ud800-\u00e9")
    result = paths.needleman_wunsch_path(b"", [1, 2, 3], gap_open_score=-5, gap_extend_score=-1)
    assert (result.score, result.aligned_query, result.aligned_target) == (
        -7, (None, None, None), (1, 2, 3))
    result = paths.needleman_wunsch_path(b"ab", [97, 98])
    assert result.aligned_query == (97, 98) and result.operations == "=="
    empty = paths.smith_waterman_path("abc", "xyz")
    assert (empty.score, empty.aligned_query, empty.aligned_target, empty.operations) == (
        0, "", "", "")


def test_generators_are_read_once(paths):
    def gen(items):
        yield from items

    result = paths.smith_waterman_path(gen([1, 2, 3]), gen([1, 2, 3]))
    assert (result.score, result.aligned_query) == (6, (1, 2, 3))
    info = paths.needleman_wunsch_path_info(gen(b"ACGT"), gen(b"AGT"))
    assert (info.score, info.cigar) == (5, "1=1D2=")


def test_result_classes(paths):
    path = paths.smith_waterman_path_info(b"AC", b"AC")
    assert repr(path) == "AlignmentPath(score=4, query=[0, 2), target=[0, 2), cigar='2=')"
    result = paths.needleman_wunsch_path(b"AB", b"")
    assert repr(result) == "AlignmentResult(score=-2, query=[0, 2), target=[0, 0), operations='DD')"
    with pytest.raises(AttributeError):
        path.score = 1
    for cls in (paths.AlignmentPath, paths.AlignmentResult, paths._PreparedAffineCigar):
        with pytest.raises(TypeError):
            cls()


def test_a_cycle_through_a_result_is_freed(paths):
    class Box:
        pass

    box = Box()
    result = paths.smith_waterman_path([box], [box])
    box.result = result
    alive = weakref.ref(box)
    del box, result
    gc.collect()
    assert alive() is None


@pytest.mark.parametrize("call, error, text", [
    (lambda m: m.smith_waterman_path(b"A", b"A", width=1.5), RuntimeError, "std::bad_cast"),
    (lambda m: m.needleman_wunsch_cigar(b"A", b"A", gap_open_score="x"), RuntimeError,
     "std::bad_cast"),
    (lambda m: m.smith_waterman_cigar(b"A", b"A", width=7), ValueError,
     "width must be None, 0, 8, 16, 32, or 64"),
    (lambda m: m.needleman_wunsch_path_info(b"A" * 100, b"A", width=8), ValueError,
     "width cannot be narrower than the automatically selected kernel width"),
    (lambda m: m.smith_waterman_path_info(b"A", "A"), TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
    (lambda m: m.smith_waterman_path_info([chr(i) for i in range(257)], "a"), ValueError,
     "Farrar token channel supports at most 256 distinct symbols"),
    (lambda m: m.smith_waterman_path([chr(i) for i in range(257)], "a"), ValueError,
     "Farrar token channel supports at most 256 distinct symbols"),
    (lambda m: m.needleman_wunsch_path(b"A", b"A", match_score=2**62), OverflowError,
     "alignment score bound exceeds the 64-bit kernel capacity"),
    (lambda m: m.smith_waterman_path_info(5, b"A"), TypeError,
     "query must be bytes, str, or a sequence of immutable hashable objects"),
    (lambda m: m.smith_waterman_path(b"A", 5), TypeError,
     "target must be bytes, str, or a sequence of immutable hashable objects"),
    (lambda m: m.smith_waterman_cigar(b"A", b"A", 2), TypeError, None),
    (lambda m: m.needleman_wunsch_cigar(b"A", b"A", match_score=1.5), TypeError, None),
    (lambda m: m._smith_waterman_affine_cigar_prepared(None), TypeError, None),
    (lambda m: m._needleman_wunsch_affine_cigar_prepared(b"A"), TypeError, None),
])
def test_errors(paths, call, error, text):
    with pytest.raises(error) as info:
        call(paths)
    if text is not None:
        assert str(info.value) == text


def test_signatures(paths):
    name = paths.__name__
    assert paths.needleman_wunsch_path_info.__doc__ == (
        "needleman_wunsch_path_info(query: object, target: object, *, match_score: int = 2, "
        "mismatch_score: int = -1, gap_score: int = -1, gap_open_score: object = None, "
        "gap_extend_score: object = None, width: object = None) -> "
        f"{name}.AlignmentPath")
    assert paths._smith_waterman_affine_cigar_prepared.__doc__ == (
        f"_smith_waterman_affine_cigar_prepared(prepared: {name}._PreparedAffineCigar) -> str")


def test_band_example(paths):
    # The banded attempt of the affine path information reproduces the optimum inside its
    # band and ends there, at target [55, 65); the path-mode full matrix ends at the first
    # maximum, target [0, 10).
    info = paths.smith_waterman_path_info(Q_BAND, T_BAND, **scores_of(2, -1, -3, -1))
    target = (55, 65) if striped(paths) else (0, 10)
    assert (info.score, info.query_start, info.query_end, info.cigar) == (20, 60, 70, "10=")
    assert (info.target_start, info.target_end) == target


@pytest.mark.parametrize("function, args, scores, expected", [
    ("needleman_wunsch_path", (b"ABC", b""), (2, -1, -5, -1), (-7, 0, 3, 0, 0, "DDD")),
    ("smith_waterman_path", (b"A", b"AA"), (2, -1, -3, -1), (2, 0, 1, 0, 1, "=")),
    # a vertical gap that a repair pass finds, tied with the horizontal one, is 'D'
    ("smith_waterman_path", (b"BAAB", b"ABABB"), (2, -3, -1, -2), (5, 0, 4, 1, 4, "=D==")),
    # a vertical gap across the lane boundaries of every width
    ("needleman_wunsch_path", (b"AABABBAAABBBBB", b"A"), (1, -2, -3, -2),
     (-26, 0, 14, 0, 1, "=" + "D" * 13)),
    ("needleman_wunsch_path", (b"BABABA", b"ABBAAAABA"), (2, -1, -2, 0),
     (6, 0, 6, 0, 9, "D==IIII===")),
])
def test_affine_paths_known_answers(paths, function, args, scores, expected):
    for width in admissible_widths(*args, *scores):
        result = getattr(paths, function)(*args, width=width, **scores_of(*scores))
        assert (result.score, result.query_start, result.query_end, result.target_start,
                result.target_end, result.operations) == expected


def test_positive_gap_from_the_border(paths):
    # The striped local traceback lets a gap from the border start at no cost (so does the
    # striped local score); the path information is scored as plain dynamic programming.
    kw = scores_of(1, -1, -1, 2)
    result = paths.smith_waterman_path(b"A", b"BB", **kw)
    info = paths.smith_waterman_path_info(b"A", b"BB", **kw)
    assert (info.score, info.cigar) == (1, "2I")
    if striped(paths):
        assert (result.score, result.query_start, result.target_start, result.target_end,
                result.operations) == (2, 1, 0, 2, "II")
    else:
        assert (result.score, result.operations) == (1, "II")


@pytest.mark.parametrize("query, target, gaps", [
    (b"ACGT", b"TTTTTTACGT", (-3, -1)),
    (b"GATTACAGATTACA", b"GACTTACATTAC", (-2, -2)),
    (b"ABC", b"", (-3, -1)),
    (Q_BAND, T_BAND, (-3, 1)),
    ([1, 2, 3, 2, 1], (3, 2, 1), (-1, -2)),
])
def test_prepared_affine_cigars(paths, query, target, gaps):
    kw = scores_of(2, -1, *gaps)
    local = paths._prepare_smith_waterman_affine_cigar(query, target, **kw)
    glob = paths._prepare_needleman_wunsch_affine_cigar(query, target, **kw)
    assert type(local) is paths._PreparedAffineCigar
    sw = paths._smith_waterman_affine_cigar_prepared(local)
    nw = paths._needleman_wunsch_affine_cigar_prepared(glob)
    model_sw = affine_cigar_alignment(query, target, 2, -1, *gaps, local=True)
    model_nw = affine_cigar_alignment(query, target, 2, -1, *gaps, local=False)
    assert (sw, nw) == (cigar_text(model_sw[5]), cigar_text(model_nw[5]))
    if gaps[0] != gaps[1]:
        assert (sw, nw) == (paths.smith_waterman_cigar(query, target, **kw),
                            paths.needleman_wunsch_cigar(query, target, **kw))
    # An object of the other kind passes no stored score: its evaluator scores the pair.
    assert paths._smith_waterman_affine_cigar_prepared(glob) == sw
    assert paths._needleman_wunsch_affine_cigar_prepared(local) == nw
    assert paths._smith_waterman_affine_cigar_prepared(local) == sw  # evaluated in place


def test_prepared_cigar_of_the_other_kind(paths):
    glob = paths._prepare_needleman_wunsch_affine_cigar(
        b"ACGT", b"TTTTTTACGT", gap_open_score=-3, gap_extend_score=-1)
    assert paths._smith_waterman_affine_cigar_prepared(glob) == "4="


def test_preparers_read_generators_once(paths):
    def gen(items):
        yield from items

    prepared = paths._prepare_smith_waterman_affine_cigar(gen(b"ACGT"), gen(b"AGT"),
                                                          gap_open_score=-3, gap_extend_score=-1)
    assert paths._smith_waterman_affine_cigar_prepared(prepared) == "2="
    assert paths.smith_waterman_cigar(gen(b"ACGT"), gen(b"AGT"), gap_open_score=-3,
                                      gap_extend_score=-1) == "2="
    prepared = paths._prepare_needleman_wunsch_affine_cigar(gen(b"ACGT"), gen(b"AGT"))
    assert paths._needleman_wunsch_affine_cigar_prepared(prepared) == "1=1D2="
