"""The portable backend against _avx2: every alignment function gives what _avx2 gives on the
same arguments, except where the two are meant to differ; each such rule has a test of its
own below. Known answers, the prepared classes and the module surface of _swar."""

import random
import warnings

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from conftest import BACKENDS, backend_runs, load_backend
from reference import needleman_wunsch, rescore, smith_waterman, smith_waterman_striped

warnings.simplefilter("ignore", RuntimeWarning)  # the modules share some classes' names

PAIR_FUNCTIONS = [
    "smith_waterman_score", "smith_waterman_farrar_score", "needleman_wunsch_score",
    "smith_waterman_path", "smith_waterman_path_info", "smith_waterman_cigar",
    "_smith_waterman_cigar_digest", "_smith_waterman_affine_checkpointed_cigar",
    "smith_waterman_trace_cigar", "smith_waterman_trade_cigar", "needleman_wunsch_path",
    "needleman_wunsch_path_info", "needleman_wunsch_cigar", "_needleman_wunsch_cigar_digest",
    "_needleman_wunsch_affine_checkpointed_cigar", "needleman_wunsch_trace_cigar",
    "needleman_wunsch_trade_cigar",
]
PREPARED = [
    ("_prepare_smith_waterman_farrar_score", "_smith_waterman_farrar_score_prepared"),
    ("_prepare_smith_waterman_affine_score", "_smith_waterman_affine_score_prepared"),
    ("_prepare_smith_waterman_affine_farrar_score",
     "_smith_waterman_affine_farrar_score_prepared"),
    ("_prepare_needleman_wunsch_affine_score", "_needleman_wunsch_affine_score_prepared"),
    ("_prepare_smith_waterman_affine_cigar", "_smith_waterman_affine_cigar_prepared"),
    ("_prepare_needleman_wunsch_affine_cigar", "_needleman_wunsch_affine_cigar_prepared"),
]
LIST_FUNCTIONS = ["smith_waterman_scores", "smith_waterman_farrar_scores",
                  "needleman_wunsch_scores", "smith_waterman_top_k"]
# Lists whose equal gap values go to the generic token encoding, pair by pair, in _swar.
GENERIC_LISTS = {"smith_waterman_scores", "needleman_wunsch_scores", "smith_waterman_top_k"}
NARROW = "width cannot be narrower than the automatically selected kernel width"
WIDTHS = [None, 0, 8, 16, 32, 64]


@pytest.fixture(scope="module")
def swar():
    return load_backend("swar")


@pytest.fixture(scope="module")
def avx10():
    """_avx10_256, which traces affine paths on the same full-matrix engines as _swar."""
    for name in ("avx10_256", "avx10_256_relaxed"):
        if name in BACKENDS and backend_runs(name):
            return load_backend(name)
    return None


@pytest.fixture(scope="module")
def avx2():
    if not backend_runs("avx2"):
        pytest.skip("processor cannot run the avx2 backend")
    return load_backend("avx2")


def plain(value):
    """A result as plain data: every attribute of the result classes, arrays as lists."""
    if isinstance(value, np.ndarray):
        return ("array", value.dtype.str, value.tolist())
    if hasattr(value, "query_start"):
        names = [n for n in dir(value) if not n.startswith("_")]
        return (type(value).__name__, tuple((n, getattr(value, n)) for n in names))
    return value


def outcome(function, *args, **kwargs):
    try:
        return plain(function(*args, **kwargs))
    except Exception as error:  # noqa: BLE001 - the error is the outcome compared
        return ("error", type(error).__name__, str(error))


def prepared_outcome(module, prepare, evaluate, *args, **kwargs):
    try:
        prepared = getattr(module, prepare)(*args, **kwargs)
    except Exception as error:  # noqa: BLE001
        return ("error", type(error).__name__, str(error))
    return outcome(getattr(module, evaluate), prepared)


# Lengths 0 to 130 with the lane counts of every width often.
lengths = st.one_of(st.integers(0, 130),
                    st.sampled_from([0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64,
                                     65, 127, 128, 129, 130]))
ITEMS = [0, 1, "x", (2,)]


@st.composite
def pairs(draw):
    """bytes over four letters, str that may hold a two-byte letter, or lists of items; the
    target unrelated to the query or an edited copy of one of its stretches."""
    kind = draw(st.sampled_from(["bytes", "str", "items"]))
    letters = {"bytes": "ACGT", "str": "ACGT\u0101", "items": "ACGT"}[kind]
    rng = draw(st.randoms(use_true_random=False))
    n = draw(lengths)
    query = [rng.choice(letters) for _ in range(n)]
    if draw(st.booleans()):
        target = [rng.choice(letters) for _ in range(draw(lengths))]
    else:
        start = rng.randint(0, n)
        target = query[start:rng.randint(start, n)]
        for _ in range(rng.randint(0, 6)):
            at = rng.randint(0, len(target))
            if rng.random() < 0.5:
                target.insert(at, rng.choice(letters))
            elif at < len(target):
                del target[at]
        target = [rng.choice(letters) for _ in range(rng.randint(0, 20))] + target
    return [convert(kind, side) for side in (query, target)]


def convert(kind, letters):
    if kind == "bytes":
        return "".join(letters).encode()
    if kind == "str":
        return "".join(letters)
    return [ITEMS["ACGT".index(c)] for c in letters]


linear_gaps = st.integers(-4, 2).map(lambda g: (g, g))
affine_gaps = st.tuples(st.integers(-5, 2), st.integers(-5, 2)).filter(lambda g: g[0] != g[1])
gap_pairs = st.one_of(linear_gaps, affine_gaps)
score_pairs = st.sampled_from([(2, -1), (1, -1), (3, 1), (1, -3), (2, 2), (-1, -1), (5, -4)])


def options(scores, gaps, width):
    return dict(match_score=scores[0], mismatch_score=scores[1], gap_open_score=gaps[0],
                gap_extend_score=gaps[1], width=width)


@settings(max_examples=150)
@given(pair=pairs(), scores=score_pairs, gaps=gap_pairs, width=st.sampled_from(WIDTHS))
def test_pair_functions_equal_avx2(swar, avx2, avx10, pair, scores, gaps, width):
    kwargs = options(scores, gaps, width)
    for name in PAIR_FUNCTIONS:
        ours = outcome(getattr(swar, name), *pair, **kwargs)
        if "_path" in name and gaps[0] != gaps[1]:
            # Affine paths come from the full-matrix engines that _avx10_256 uses too; _avx2's
            # own engines may pick another of the optimal alignments.
            if avx10 is not None:
                assert ours == outcome(getattr(avx10, name), *pair, **kwargs), name
            continue
        theirs = outcome(getattr(avx2, name), *pair, **kwargs)
        assert ours == theirs, name
        # _avx10_256 scores its affine CIGARs on its own striped kernels first, as _avx2 does.
        if avx10 is not None:
            assert outcome(getattr(avx10, name), *pair, **kwargs) == theirs, name


@settings(max_examples=100)
@given(pair=pairs(), scores=score_pairs, gaps=gap_pairs, width=st.sampled_from(WIDTHS))
def test_prepared_objects_equal_avx2(swar, avx2, avx10, pair, scores, gaps, width):
    kwargs = options(scores, gaps, width)
    for prepare, evaluate in PREPARED:
        ours = prepared_outcome(swar, prepare, evaluate, *pair, **kwargs)
        theirs = prepared_outcome(avx2, prepare, evaluate, *pair, **kwargs)
        assert ours == theirs, prepare
        if avx10 is not None:
            assert prepared_outcome(avx10, prepare, evaluate, *pair, **kwargs) == theirs, prepare


def generic_width(scores, gaps, query, target):
    """The width the generic token encoding selects for one pair: the score bound, then the
    largest code point of str inputs."""
    bound = max(map(abs, scores + gaps)) * (len(query) + len(target))
    width = next((w for w, top in ((8, 127), (16, 32767), (32, 2**31 - 1)) if bound <= top), 64)
    top = max((ord(c) for side in (query, target) if isinstance(side, str) for c in side),
              default=0)
    while width < 64 and top > 2**width - 1:
        width *= 2
    return width


@st.composite
def lists(draw):
    """A query and up to four targets of one kind."""
    kind = draw(st.sampled_from(["bytes", "str", "items"]))
    letters = "ACGT\u0101" if kind == "str" else "ACGT"
    rng = draw(st.randoms(use_true_random=False))
    sides = [[rng.choice(letters) for _ in range(draw(lengths))]
             for _ in range(1 + draw(st.integers(0, 4)))]
    return convert(kind, sides[0]), [convert(kind, side) for side in sides[1:]]


@settings(max_examples=100)
@given(case=lists(), scores=score_pairs, gaps=gap_pairs, width=st.sampled_from(WIDTHS),
       k=st.integers(0, 5))
def test_lists_equal_avx2(swar, avx2, case, scores, gaps, width, k):
    query, targets = case
    kwargs = options(scores, gaps, width)
    for name in LIST_FUNCTIONS:
        extra = dict(k=k) if name == "smith_waterman_top_k" else {}
        ours = outcome(getattr(swar, name), query, targets, **kwargs, **extra)
        theirs = outcome(getattr(avx2, name), query, targets, **kwargs, **extra)
        if not targets and theirs == ("error", "ValueError", NARROW):
            # An empty list encodes nothing in _swar; _avx2's batch route encodes the query.
            assert gaps[0] <= 0 and gaps[1] <= 0 and ours in (("array", "<i8", []), []), name
            continue
        if ours != theirs and ours == ("error", "ValueError", NARROW):
            # Equal gap values of 0 or less: _avx2 scores the list on channel codes, _swar
            # each pair on generic tokens, whose width must hold the largest code point.
            assert name in GENERIC_LISTS and gaps[0] == gaps[1] <= 0, name
            assert any(width < generic_width(scores, gaps, query, t) for t in targets), name
            continue
        assert ours == theirs, name


@pytest.mark.parametrize("length", [1000, 1031])
@pytest.mark.parametrize("gaps", [(-1, -1), (2, 2), (-3, -1), (1, -2)])
def test_long_pairs_equal_avx2(swar, avx2, avx10, length, gaps):
    rng = random.Random(length)
    query = bytes(rng.choice(b"ACGT") for _ in range(length))
    target = bytearray(query[40:])
    for _ in range(30):
        at = rng.randrange(len(target))
        target[at:at + rng.randint(0, 3)] = bytes(rng.choice(b"ACGT") for _ in range(2))
    target = bytes(target)
    kwargs = options((2, -1), gaps, None)
    for name in PAIR_FUNCTIONS:
        other = avx10 if "_path" in name and gaps[0] != gaps[1] else avx2
        if other is not None:
            assert outcome(getattr(swar, name), query, target, **kwargs) == \
                outcome(getattr(other, name), query, target, **kwargs), name
    for name in LIST_FUNCTIONS[:3]:
        assert outcome(getattr(swar, name), query, [target, query], **kwargs) == \
            outcome(getattr(avx2, name), query, [target, query], **kwargs), name


@settings(max_examples=150)
@given(pair=pairs(), scores=score_pairs, gaps=affine_gaps, width=st.sampled_from(WIDTHS))
def test_affine_paths_follow_their_path_info(swar, avx2, pair, scores, gaps, width):
    # Affine paths and path information come from the full-matrix engines, positive gap
    # values included: a path describes the alignment of its path information, an optimal
    # one under the plain Gotoh score. _avx2 traces them on engines of its own, which score
    # the same but may pick another of the optimal alignments.
    kwargs = options(scores, gaps, width)
    for kind, reference, local in (("smith_waterman", smith_waterman, True),
                                   ("needleman_wunsch", needleman_wunsch, False)):
        path = outcome(getattr(swar, kind + "_path"), *pair, **kwargs)
        info = outcome(getattr(swar, kind + "_path_info"), *pair, **kwargs)
        if info[0] == "error" or path == ("error", "ValueError", NARROW):
            # The path also encodes the pair as generic tokens, whose width must hold the
            # largest code point; the path information does not.
            assert path[0] == "error"
            continue
        info = dict(info[1])
        path = dict(path[1])
        for field, value in path.items():
            assert field.startswith("aligned_") or info[field] == value, (kind, field)
        assert info["score"] == reference(*pair, *scores, *gaps)
        if gaps[0] <= gaps[1]:  # else a run of gap letters may score as several gaps
            assert rescore(*pair, info["operations"], *scores, *gaps, info["query_start"],
                           info["target_start"]) == (info["score"], info["query_end"],
                                                     info["target_end"])
        if not local:
            assert (info["query_end"], info["target_end"]) == tuple(map(len, pair))
        theirs = outcome(getattr(avx2, kind + "_path_info"), *pair, **kwargs)
        assert dict(theirs[1])["score"] == info["score"]


# Known answers of the SWAR engines, every width.
KNOWN = [
    ("smith_waterman_farrar_score", b"ACGTACGTTTTTTTTTACGTACGT", b"ACGTACGTACGTACGT", {}, 24),
    ("needleman_wunsch_score", b"A" * 20, b"A", dict(gap_open_score=-3, gap_extend_score=-1),
     -19),
    ("smith_waterman_score", b"ACGT", b"TTACGTTT", {}, 8),
    ("smith_waterman_farrar_score", b"ACGT", b"TTACGTTT", {}, 8),
    ("needleman_wunsch_score", b"ACGT", b"AGT", dict(gap_open_score=-3, gap_extend_score=-1),
     3),
    ("needleman_wunsch_score", b"AAAA", b"AA", dict(gap_open_score=-3, gap_extend_score=-1),
     0),
    ("smith_waterman_farrar_score", b"AC", b"GT",
     dict(match_score=1, mismatch_score=-1, gap_score=1), 2),
    ("smith_waterman_farrar_score", b"AC", b"GT",
     dict(match_score=1, mismatch_score=-1, gap_open_score=1, gap_extend_score=-2), 2),
    ("needleman_wunsch_cigar", b"A", b"AA", dict(gap_open_score=-3, gap_extend_score=-1),
     "1I1="),
    ("smith_waterman_cigar", b"A", b"B", dict(gap_open_score=-3, gap_extend_score=-1), ""),
    ("needleman_wunsch_score", b"", b"ACG", dict(gap_score=-2), -6),
]


@pytest.mark.parametrize("width", [None, 8, 16, 32, 64])
@pytest.mark.parametrize("name, query, target, kwargs, expected", KNOWN)
def test_known_answers(swar, name, query, target, kwargs, expected, width):
    assert getattr(swar, name)(query, target, width=width, **kwargs) == expected


def test_known_paths(swar):
    gaps = dict(match_score=5, mismatch_score=-4, gap_open_score=-3, gap_extend_score=-1)
    for width in (None, 16, 32, 64):
        info = swar.smith_waterman_path_info(b"ACGGT", b"ACT", width=width, **gaps)
        assert (info.score, info.cigar, info.query_end, info.target_end) == (11, "2=2D1=", 5, 3)
        path = swar.smith_waterman_path(b"ACT", b"ACGGT", width=width, **gaps)
        assert (path.score, path.operations) == (11, "==II=")
    affine = dict(gap_open_score=-3, gap_extend_score=-1)
    assert swar.needleman_wunsch_path_info(b"ABA", b"BAB", **affine).operations == "I==D"
    assert swar.needleman_wunsch_path_info(b"A", b"BAAB", **affine).operations == "I=II"
    assert swar.smith_waterman_path_info(b"AA", b"A", **affine).query_end == 1


def test_sixty_four_bit_minus_infinity_is_the_type_minimum(swar, avx2):
    # A finite gap value below -2**60 is a score like any other, never minus infinity.
    open_ = -(2**60) - 5
    kwargs = dict(match_score=1, mismatch_score=-1, gap_open_score=open_, gap_extend_score=-1)
    assert swar.needleman_wunsch_score(b"AAB", b"B", **kwargs) == open_
    assert avx2.needleman_wunsch_score(b"AAB", b"B", **kwargs) == open_
    prepared = swar._prepare_needleman_wunsch_affine_score(b"AAB", b"B", **kwargs)
    assert swar._needleman_wunsch_affine_score_prepared(prepared) == open_
    assert swar.needleman_wunsch_scores(b"AAB", [b"B", b""], **kwargs).tolist() == \
        [open_, open_ - 2]


@pytest.mark.parametrize("width", [None, 64])
def test_positive_gaps_score_from_zero_on_the_farrar_routes_at_every_width(swar, width):
    # The Farrar and prepared routes start their gap states at zero, so a positive gap is never
    # scored from outside the matrix, at 64 bits as in the lanes; the combined functions, the
    # lists and top-k score a gap from the border, as the plain Gotoh recurrence does.
    q, t = b"AC", b"GT"
    for gaps in ((1, 1), (1, -2), (2, 1)):
        kwargs = dict(match_score=1, mismatch_score=-1, gap_open_score=gaps[0],
                      gap_extend_score=gaps[1], width=width)
        striped = smith_waterman_striped(q, t, 1, -1, *gaps)
        border = smith_waterman(q, t, 1, -1, *gaps)
        assert striped != border
        assert swar.smith_waterman_farrar_score(q, t, **kwargs) == striped
        assert swar.smith_waterman_farrar_scores(q, [t], **kwargs).tolist() == [striped]
        linear = gaps[0] == gaps[1]
        prepare = ("_prepare_smith_waterman_farrar_score" if linear
                   else "_prepare_smith_waterman_affine_score")
        evaluate = ("_smith_waterman_farrar_score_prepared" if linear
                    else "_smith_waterman_affine_score_prepared")
        assert getattr(swar, evaluate)(getattr(swar, prepare)(q, t, **kwargs)) == striped
        assert swar.smith_waterman_score(q, t, **kwargs) == border
        assert swar.smith_waterman_scores(q, [t], **kwargs).tolist() == [border]
        assert swar.smith_waterman_top_k(q, [t], **kwargs) == [(t, border, 0)]


def test_linear_scores_take_no_channel_alphabet(swar, avx2):
    # Equal gap values score on generic tokens for every sign of the gap: no limit of 256
    # distinct symbols, where the vector modules take channel codes for gaps of 0 or less.
    query = "".join(map(chr, range(0x400, 0x400 + 200)))
    target = "".join(map(chr, range(0x400 + 100, 0x400 + 300)))
    limit = "Farrar token channel supports at most 256 distinct symbols"
    for gap in (-1, 0):
        for name, reference in (("smith_waterman_score", smith_waterman),
                                ("needleman_wunsch_score", needleman_wunsch)):
            assert getattr(swar, name)(query, target, gap_score=gap) == \
                reference(query, target, 2, -1, gap, gap)
            with pytest.raises(ValueError, match=limit):
                getattr(avx2, name)(query, target, gap_score=gap)
        with pytest.raises(ValueError, match=limit):
            swar.smith_waterman_farrar_score(query, target, gap_score=gap)


def test_empty_lists_encode_nothing(swar, avx2):
    # No target, no encoding: not even the query is looked at.
    kwargs = dict(gap_score=-1, width=8)
    for name in LIST_FUNCTIONS:
        assert len(getattr(swar, name)(b"A" * 200, [], **kwargs)) == 0
        assert len(getattr(swar, name)(object(), [], **kwargs)) == 0
    with pytest.raises(ValueError, match=NARROW):
        avx2.smith_waterman_scores(b"A" * 200, [], **kwargs)


def test_lists_encode_each_pair_on_its_own(swar, avx2):
    # Every target is encoded with the query alone: the 256-symbol limit of the channel codes
    # holds per pair, not over the query with all targets as in _avx2's batch route.
    query = "".join(map(chr, range(0x400, 0x400 + 100)))
    targets = ["".join(map(chr, range(0x500 + 100 * i, 0x500 + 100 * (i + 1))))
               for i in range(3)]
    for gaps in ((-1, -1), (-3, -1)):
        kwargs = dict(gap_open_score=gaps[0], gap_extend_score=gaps[1])
        for name in ("smith_waterman_scores", "smith_waterman_farrar_scores"):
            assert getattr(swar, name)(query, targets, **kwargs).tolist() == [0, 0, 0]
            with pytest.raises(ValueError, match="at most 256 distinct symbols"):
                getattr(avx2, name)(query, targets, **kwargs)
        # A pair over too many symbols raises its error when its turn comes, with no result.
        wide = targets[:2] + ["".join(map(chr, range(0x800, 0x800 + 200)))]
        with pytest.raises(ValueError, match="at most 256 distinct symbols"):
            swar.smith_waterman_farrar_scores(query, wide, **kwargs)
        top = swar.smith_waterman_top_k(query, targets, k=2, **kwargs)
        assert sorted(top, key=lambda entry: entry[2]) == [(targets[0], 0, 0),
                                                          (targets[1], 0, 1)]


def test_generic_scores_validate_the_width_in_the_encoder(swar, avx2):
    # The linear pair scores test no string storage of their own: the generic encoder refuses
    # a width outside 0, 8, 16, 32, 64 before it compares any width.
    with pytest.raises(ValueError, match="width must be None, 0, 8, 16, 32, or 64"):
        swar.smith_waterman_score("ab", "ab", width=7)
    with pytest.raises(ValueError, match=NARROW):
        avx2.smith_waterman_score("ab", "ab", width=7)


def test_generic_list_widths_hold_the_largest_code_point(swar, avx2):
    # Lists with equal gap values encode each pair on generic tokens, so a requested width
    # must hold the largest code point; the channel codes of _avx2's batch route need not.
    kwargs = dict(gap_score=-1, width=8)
    for name in ("smith_waterman_scores", "needleman_wunsch_scores"):
        with pytest.raises(ValueError, match=NARROW):
            getattr(swar, name)("\u0101A", ["A"], **kwargs)
        assert getattr(avx2, name)("\u0101A", ["A"], **kwargs).tolist() == \
            getattr(swar, name)("\u0101A", ["A"], gap_score=-1).tolist()
    assert swar.smith_waterman_farrar_scores("\u0101A", ["A"], **kwargs).tolist() == [2]


def test_one_shot_iterables_are_read_once(swar):
    # A query or target that is an iterator is frozen once per call, however often the call
    # encodes it (a list encodes the query once per target).
    def once(text):
        return iter(list(text))

    assert swar.smith_waterman_scores(once("ACGT"), ["ACGT", "CG", "T"]).tolist() == [8, 4, 2]
    assert swar.needleman_wunsch_scores(once("ACGT"), ["ACGT", "ACG"],
                                        gap_open_score=-3).tolist() == [8, 3]
    assert swar.smith_waterman_farrar_scores(once("ACGT"), ["ACGT", "AC"]).tolist() == [8, 4]
    assert [s for _, s, _ in swar.smith_waterman_top_k(once("ACGT"), ["ACGT", "G"])] == [8, 2]
    assert swar.smith_waterman_path(once("ACGT"), once("ACGT"),
                                    gap_open_score=-3).operations == "===="
    cigar = swar._prepare_needleman_wunsch_affine_cigar(once("ACGT"), once("AGT"),
                                                        gap_open_score=-3, gap_extend_score=-1)
    assert swar._needleman_wunsch_affine_cigar_prepared(cigar) == "1=1D2="


def test_prepared_objects_are_classes_of_their_own_module(swar, avx2):
    pairs_ = [("_prepare_smith_waterman_farrar_score", "_smith_waterman_farrar_score_prepared",
               "_PreparedSmithWatermanFarrarScore"),
              ("_prepare_smith_waterman_affine_score", "_smith_waterman_affine_score_prepared",
               "_PreparedAffineScore"),
              ("_prepare_smith_waterman_affine_cigar", "_smith_waterman_affine_cigar_prepared",
               "_PreparedAffineCigar")]
    for prepare, evaluate, cls in pairs_:
        ours = getattr(swar, prepare)(b"ACGT", b"AGT")
        theirs = getattr(avx2, prepare)(b"ACGT", b"AGT")
        assert type(ours) is getattr(swar, cls) and type(ours) is not type(theirs)
        with pytest.raises(TypeError):
            getattr(swar, evaluate)(theirs)
        with pytest.raises(TypeError):
            getattr(avx2, evaluate)(ours)
        with pytest.raises(TypeError):
            getattr(swar, cls)()
    linear = swar._prepare_smith_waterman_farrar_score(b"A", b"A")
    affine = swar._prepare_smith_waterman_affine_score(b"A", b"A")
    with pytest.raises(TypeError):
        swar._smith_waterman_affine_score_prepared(linear)
    with pytest.raises(TypeError):
        swar._smith_waterman_farrar_score_prepared(affine)
    with pytest.raises(TypeError):
        swar._needleman_wunsch_affine_score_prepared(None)


@pytest.mark.parametrize("width", [None, 16, 64])
@pytest.mark.parametrize("query, target", [(b"ACGTACGT", b"ACGTACGT"), (b"ACGTACGT", b"AGT"),
                                           (b"ACG", b"ACGTT"), (b"", b"ACG"), (b"ACG", b"")])
def test_affine_objects_score_both_kinds(swar, query, target, width):
    # One builder serves the local and the global preparers: an object answers the kind of the
    # function that evaluates it, as often and in whatever order it is asked.
    gaps = (-3, -1)
    kwargs = dict(gap_open_score=gaps[0], gap_extend_score=gaps[1], width=width)
    local = smith_waterman(query, target, 2, -1, *gaps)
    global_ = needleman_wunsch(query, target, 2, -1, *gaps)
    for prepare in ("_prepare_smith_waterman_affine_score",
                    "_prepare_smith_waterman_affine_farrar_score",
                    "_prepare_needleman_wunsch_affine_score"):
        prepared = getattr(swar, prepare)(query, target, **kwargs)
        for _ in range(2):
            assert swar._needleman_wunsch_affine_score_prepared(prepared) == global_
            assert swar._smith_waterman_affine_score_prepared(prepared) == local
            assert swar._smith_waterman_affine_farrar_score_prepared(prepared) == local


def test_prepared_errors(swar):
    with pytest.raises(ValueError, match="prepared Farrar scoring currently requires linear"):
        swar._prepare_smith_waterman_farrar_score("".join(map(chr, range(300))), "a",
                                                  gap_extend_score=-2)
    assert swar._smith_waterman_farrar_score_prepared(
        swar._prepare_smith_waterman_farrar_score(b"ACGT", b"ACGT", gap_open_score=-3)) == 8
    with pytest.raises(ValueError, match="at most 256 distinct symbols"):
        swar._prepare_smith_waterman_affine_score("".join(map(chr, range(300))), "a")
    with pytest.raises(ValueError, match=NARROW):
        swar._prepare_needleman_wunsch_affine_score(b"A" * 100, b"A" * 100, width=8)


def test_swar_surface(swar, avx2):
    assert swar.__doc__ == "64-bit SWAR Farrar alignment backend."
    for name in ("_PreparedScoreBatch", "_PreparedAffineScoreBatch",
                 "_prepare_smith_waterman_scores", "_needleman_wunsch_affine_scores_prepared"):
        assert not hasattr(swar, name)
    for name in PAIR_FUNCTIONS + LIST_FUNCTIONS + [n for p in PREPARED for n in p]:
        assert getattr(swar, name).__doc__ == getattr(avx2, name).__doc__.replace(
            "tarnwick._avx2.", "tarnwick._swar."), name
