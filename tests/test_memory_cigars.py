"""Memory-bounded CIGARs: the checkpointed affine CIGARs against a walk over the direction
matrix of the whole pair, the linear-memory local CIGAR against its own rules (end cell,
shortest start, linear-space split) and against the local CIGAR it falls back to."""

import functools

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from conftest import BACKENDS, backend_runs, load_backend
import reference
from reference import alignment_symbols, cigar_text, expand_cigar, rescore
from test_alignment_paths import admissible_widths, related, scores_of


def once_per_input(function):
    """Each module runs the same engines on the same inputs: the reference runs once per
    input (lists are keyed as tuples, which the references read alike)."""
    cached = functools.lru_cache(maxsize=64)(function)
    return lambda *args: cached(*(tuple(a) if isinstance(a, list) else a for a in args))


affine_traceback_rows = once_per_input(reference.affine_traceback_rows)
alignment_score_rows = once_per_input(reference.alignment_score_rows)
trade_cigar_alignment = once_per_input(reference.trade_cigar_alignment)


def modules_with(name):
    return [n for n in sorted(BACKENDS) if hasattr(load_backend(n), name)]


def runnable(name):
    if not backend_runs(name):
        pytest.skip(f"processor cannot run the {name} backend")
    return load_backend(name)


@pytest.fixture(params=modules_with("_smith_waterman_affine_checkpointed_cigar"))
def checkpointed(request):
    return runnable(request.param)


@pytest.fixture(params=modules_with("smith_waterman_trade_cigar"))
def trade(request):
    return runnable(request.param)


def alignable(query, target):
    try:
        alignment_symbols(query, target)
    except TypeError:
        return False
    return True


def checkpointed_cigar(module, local):
    return getattr(module, "_smith_waterman_affine_checkpointed_cigar" if local
                   else "_needleman_wunsch_affine_checkpointed_cigar")


def assert_whole_matrix_walk(cigar, query, target, match, mismatch, gap_open, gap_extend,
                             local):
    """The CIGAR of the walk over the whole direction matrix; that walk covers its ranges and
    scores the optimum where gap runs score as one gap each."""
    expected = affine_traceback_rows(query, target, match, mismatch, gap_open, gap_extend,
                                     local)
    score, qs, qe, ts, te, ops = expected
    assert cigar == cigar_text(ops)
    assert expand_cigar(cigar) == ops
    rescored, end_q, end_t = rescore(query, target, ops, match, mismatch, gap_open, gap_extend,
                                     qs, ts)
    assert (end_q, end_t) == (qe, te)
    if gap_extend >= gap_open:
        assert rescored == score == alignment_score_rows(query, target, match, mismatch,
                                                         gap_open, gap_extend, local)


# Gap models of both signs, linear and affine; small alphabets make ties common.
GAPS = [(-3, -1), (-1, -3), (-5, -1), (-2, 1), (1, -2), (-1, -1), (0, 0), (2, 2), (-2, -2)]
short = st.one_of(
    st.binary(max_size=40).map(lambda b: bytes(x % 3 + 65 for x in b)),
    st.text("ab\u00e9\u4e00\U0001f600", max_size=40),
    st.lists(st.integers(0, 3), max_size=40),
)
# Related DNA up to 300 symbols: local and global walks that cross stored rows.
related_pairs = st.builds(lambda seed, length, edits: related(seed, length, edits),
                          st.integers(0, 10**6), st.integers(100, 300), st.integers(0, 40))
pairs = st.one_of(st.tuples(short, short), related_pairs)


@settings(max_examples=60)
@given(pair=pairs, match=st.integers(1, 3), mismatch=st.integers(-3, 1),
       gaps=st.sampled_from(GAPS), local=st.booleans())
def test_checkpointed_cigars_walk_the_whole_matrix(checkpointed, pair, match, mismatch, gaps,
                                                   local):
    query, target = pair
    if not alignable(query, target):
        return
    kw = scores_of(match, mismatch, *gaps)
    function = checkpointed_cigar(checkpointed, local)
    cigars = {function(query, target, width=w, **kw)
              for w in admissible_widths(query, target, match, mismatch, *gaps)}
    assert len(cigars) == 1
    assert_whole_matrix_walk(cigars.pop(), query, target, match, mismatch, *gaps, local)


@pytest.mark.parametrize("query_length, target_length, gaps, local", [
    # Stored rows every 128 (target below 512), every 127, 109 and 65 rows, and 16 from a
    # target of 4095 on; a query that is a multiple of the interval stores its last row too.
    (256, 100, (-3, -1), True),
    (400, 512, (-1, -3), False),
    (700, 600, (-2, 1), True),
    (700, 1000, (-3, -1), False),
    (2000, 2000, (-3, -1), True),
    (3000, 4095, (-1, -3), False),
    (5000, 4200, (-5, -1), True),
    (2500, 2400, (1, -2), False),
])
def test_checkpointed_cigars_across_stored_rows(checkpointed, query_length, target_length,
                                                gaps, local):
    query, _ = related(query_length, query_length, 0)
    _, target = related(query_length, query_length, query_length // 10)
    target = (target * 2)[:target_length]
    cigar = checkpointed_cigar(checkpointed, local)(query, target, **scores_of(2, -1, *gaps))
    assert_whole_matrix_walk(cigar, query, target, 2, -1, *gaps, local)


# The banded first attempt of smith_waterman_cigar finds the second of two equal local
# optima (target [55, 68)); the checkpointed walk, like the whole matrix, ends at the first.
Q_TIE = b"f" * 60 + b"0123456789abc" + b"f" * 27
T_TIE = b"0123456789" + b"g" * 45 + b"01X3456789aYc" + b"g" * 32


@pytest.mark.parametrize("function, args, kwargs, expected", [
    ("_smith_waterman_affine_checkpointed_cigar", (Q_TIE, T_TIE), scores_of(2, -1, -3, -1),
     "10="),
    ("smith_waterman_cigar", (Q_TIE, T_TIE), scores_of(2, -1, -3, -1), "2=1X8=1X1="),
    ("_smith_waterman_affine_checkpointed_cigar", (b"", b"ACGT"), {}, ""),
    ("_smith_waterman_affine_checkpointed_cigar", (b"ACGT", b"TTTT"),
     dict(mismatch_score=-1, gap_score=0, match_score=-1), ""),
    ("_smith_waterman_affine_checkpointed_cigar", (b"ACGT", b"TTACGTTT"), {}, "4="),
    # Extension ties opening and continues the gap: one run of two rather than two runs.
    ("_smith_waterman_affine_checkpointed_cigar", (b"ACGGT", b"ACT"), scores_of(5, -4, -3, -1),
     "2=2D1="),
    ("_needleman_wunsch_affine_checkpointed_cigar", (b"", b""), {}, ""),
    ("_needleman_wunsch_affine_checkpointed_cigar", (b"", b"ACGTA"), scores_of(2, -1, -3, -1),
     "5I"),
    ("_needleman_wunsch_affine_checkpointed_cigar", (b"ACG", b""), {}, "3D"),
    ("_needleman_wunsch_affine_checkpointed_cigar", (b"AAAC", b"AC"), scores_of(2, -1, -3, -1),
     "2D2="),
    ("_needleman_wunsch_affine_checkpointed_cigar", (b"A", b"BAAB"), scores_of(2, -1, -3, -1),
     "1I1=2I"),
    ("smith_waterman_trade_cigar", (b"ACGT", b"TTACGTTT"), {}, "4="),
    ("smith_waterman_trade_cigar", (b"", b"ACGT"), {}, ""),
    ("smith_waterman_trade_cigar", (b"ACGA", b"TTTT"), {}, ""),
    # The shortest start: the full-matrix walk goes on through a mismatch that scores 0 in
    # total with the match before it.
    ("smith_waterman_trade_cigar", (b"AAAB", b"ABAB"), {}, "1=1I2="),
    ("smith_waterman_cigar", (b"AAAB", b"ABAB"), {}, "1=1X2="),
    # A rectangle of more than 4096 cells is split at the smallest best column, so the lone
    # gap lands in the middle rather than at the start.
    ("smith_waterman_trade_cigar", (b"C" + b"A" * 80 + b"G", b"C" + b"A" * 81 + b"G"), {},
     "41=1I41="),
    ("smith_waterman_cigar", (b"C" + b"A" * 80 + b"G", b"C" + b"A" * 81 + b"G"), {},
     "1=1I81="),
    # gap_open_score alone makes the gaps linear at -2: the trade route with that gap.
    ("smith_waterman_trade_cigar", (b"AAAB", b"ABAB"), dict(gap_open_score=-2), "1=1X2="),
    # A gap of 0: insertions and deletions are free, still one rectangle.
    ("smith_waterman_trade_cigar", (b"AXXB", b"AB"), dict(gap_score=0, mismatch_score=-3),
     "1=2D1="),
])
def test_known_answers(checkpointed, function, args, kwargs, expected):
    if not hasattr(checkpointed, function):
        pytest.skip(f"{checkpointed.__name__} has no {function}")
    assert getattr(checkpointed, function)(*args, **kwargs) == expected


def assert_trade_rules(cigar, query, target, match, mismatch, gap):
    """The alignment of the trade rules: its optimum, its end cell and its shortest start."""
    expected = trade_cigar_alignment(query, target, match, mismatch, gap)
    assert expected is not None
    score, qs, qe, ts, te, ops = expected
    assert cigar == cigar_text(ops)
    assert score == alignment_score_rows(query, target, match, mismatch, gap, gap, True)
    assert rescore(query, target, ops, match, mismatch, gap, gap, qs, ts) == (score, qe, te)


@settings(max_examples=60)
@given(pair=pairs, match=st.integers(1, 3), mismatch=st.integers(-3, 1),
       gaps=st.sampled_from(GAPS))
def test_trade_cigar(trade, pair, match, mismatch, gaps):
    query, target = pair
    if not alignable(query, target):
        return
    kw = scores_of(match, mismatch, *gaps)
    for width in admissible_widths(query, target, match, mismatch, *gaps):
        cigar = trade.smith_waterman_trade_cigar(query, target, width=width, **kw)
        if gaps[0] == gaps[1] and gaps[0] <= 0:
            assert_trade_rules(cigar, query, target, match, mismatch, gaps[0])
        else:
            assert cigar == trade.smith_waterman_cigar(query, target, width=width, **kw)


@pytest.mark.parametrize("length, gap", [(2000, -1), (3500, 0), (4200, -2)])
def test_trade_cigar_of_long_pairs(trade, length, gap):
    query, target = related(length, length, length // 10)
    cigar = trade.smith_waterman_trade_cigar(query, target, gap_score=gap)
    assert_trade_rules(cigar, query, target, 2, -1, gap)


def test_one_shot_inputs_are_read_once(checkpointed):
    def gen(items):
        yield from items

    assert checkpointed._needleman_wunsch_affine_checkpointed_cigar(
        gen([1, 2, 3]), gen([1, 3]), gap_open_score=-3, gap_extend_score=-1) == "1=1D1="
    assert checkpointed._smith_waterman_affine_checkpointed_cigar(gen(b"ACGT"),
                                                                  gen(b"AGT")) == "1=1D2="
    if hasattr(checkpointed, "smith_waterman_trade_cigar"):
        for gaps in [(-1, -1), (-3, -1), (1, 1)]:
            assert checkpointed.smith_waterman_trade_cigar(
                gen(b"ACGT"), gen(b"AGT"), gap_open_score=gaps[0],
                gap_extend_score=gaps[1]) == checkpointed.smith_waterman_cigar(
                    b"ACGT", b"AGT", gap_open_score=gaps[0], gap_extend_score=gaps[1])


ENTRIES = ["_smith_waterman_affine_checkpointed_cigar",
           "_needleman_wunsch_affine_checkpointed_cigar", "smith_waterman_trade_cigar"]


@pytest.mark.parametrize("kwargs, args, error, text", [
    (dict(width=1.5), (b"A", b"A"), RuntimeError, "std::bad_cast"),
    (dict(gap_open_score="x"), (b"A", b"A"), RuntimeError, "std::bad_cast"),
    (dict(width=7), (b"A", b"A"), ValueError, "width must be None, 0, 8, 16, 32, or 64"),
    (dict(width=8), (b"A" * 100, b"A"), ValueError,
     "width cannot be narrower than the automatically selected kernel width"),
    ({}, (b"A", "A"), TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
    ({}, ([chr(i) for i in range(257)], "a"), ValueError,
     "Farrar token channel supports at most 256 distinct symbols"),
    (dict(match_score=2**62), (b"A", b"A"), OverflowError,
     "alignment score bound exceeds the 64-bit kernel capacity"),
    ({}, (5, b"A"), TypeError,
     "query must be bytes, str, or a sequence of immutable hashable objects"),
    ({}, (b"A", 5), TypeError,
     "target must be bytes, str, or a sequence of immutable hashable objects"),
    (dict(match_score=1.5), (b"A", b"A"), TypeError, None),
])
@pytest.mark.parametrize("entry", ENTRIES)
def test_errors(checkpointed, entry, kwargs, args, error, text):
    if not hasattr(checkpointed, entry):
        pytest.skip(f"{checkpointed.__name__} has no {entry}")
    with pytest.raises(error) as info:
        getattr(checkpointed, entry)(*args, **kwargs)
    if text is not None:
        assert str(info.value) == text
    with pytest.raises(TypeError):
        getattr(checkpointed, entry)(b"A", b"A", 2)


@pytest.mark.parametrize("entry", ENTRIES)
def test_signatures(checkpointed, entry):
    if not hasattr(checkpointed, entry):
        pytest.skip(f"{checkpointed.__name__} has no {entry}")
    assert getattr(checkpointed, entry).__doc__ == (
        f"{entry}(query: object, target: object, *, match_score: int = 2, "
        "mismatch_score: int = -1, gap_score: int = -1, gap_open_score: object = None, "
        "gap_extend_score: object = None, width: object = None) -> str")
