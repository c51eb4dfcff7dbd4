"""Local and global alignment scores of the combined score functions and of the prepared
linear objects, against the plain Gotoh reference, in every backend this processor runs."""

import numpy as np
import pytest
from hypothesis import given, settings, strategies as st

from conftest import BACKENDS, backend_runs, load_backend
from reference import needleman_wunsch, smith_waterman, smith_waterman_striped

WIDTHS = [None, 0, 8, 16, 32, 64]
# Linear gaps of every sign and affine pairs of every regime.
GAPS = [(-1, -1), (0, 0), (1, 1), (2, 2), (-5, -1), (-1, -5), (-3, -1), (-1, -3), (2, -1),
        (-2, 1)]
SCORES = [(2, -1), (3, 1), (1, -3), (2, 2), (-1, -1)]


@pytest.fixture(scope="module")
def modules():
    """Every backend this processor runs (_swar runs everywhere)."""
    return [load_backend(n) for n in sorted(BACKENDS) if backend_runs(n)]


def has_batches(m):
    return hasattr(m, "_PreparedScoreBatch")


# Kernel widths: the score bound chooses the narrowest cell; the generic token route of
# positive linear gaps also needs the largest token to fit; a requested width for str on the
# channel route of gaps of 0 or less must hold the strings' storage width.
def bound_width(bound):
    for width, top in ((8, 127), (16, 32767), (32, 2**31 - 1)):
        if bound <= top:
            return width
    return 64


def channel_width(scores, total):
    return bound_width(max(abs(s) for s in scores) * total)


def largest_token(*sides):
    return max((max(map(ord, s)) for s in sides if isinstance(s, str) and s), default=0)


def token_width(scores, total, *sides):
    width = channel_width(scores, total)
    top = largest_token(*sides)
    while width < 64 and top > 2**width - 1:
        width *= 2
    return width


def storage_width(*sides):
    return max((8 if largest_token(s) < 256 else 16 if largest_token(s) < 65536 else 32
                for s in sides if isinstance(s, str)), default=0)


def refused(width, needed):
    return bool(width) and width < needed


def pair_width_needed(query, target, match, mismatch, gaps, generic):
    scores = (match, mismatch) + gaps
    total = len(query) + len(target)
    if gaps[0] == gaps[1] and gaps[0] > 0 and generic:
        return token_width(scores, total, query, target)
    needed = channel_width(scores, total)
    if gaps[0] == gaps[1] and gaps[0] <= 0 and generic:
        needed = max(needed, storage_width(query, target))
    return needed


def list_width_needed(m, generic, channel, gaps):
    """Lists go to one batch (channel encoding, no storage test) in modules with batch objects
    when no gap value is positive, else target by target through the pair routes."""
    return channel if has_batches(m) and max(gaps) <= 0 else generic


def striped_local(query, target, match, mismatch, gaps):
    """What the striped kernels give: with a positive linear gap the closed form answers equal
    match and mismatch scores (crediting the border), and the striped model the rest."""
    if max(gaps) <= 0 or (gaps[0] == gaps[1] and match == mismatch):
        return smith_waterman(query, target, match, mismatch, *gaps)
    return smith_waterman_striped(query, target, match, mismatch, *gaps)


def options(match, mismatch, gaps, width):
    return dict(match_score=match, mismatch_score=mismatch, gap_open_score=gaps[0],
                gap_extend_score=gaps[1], width=width)


# Lengths 0 to 130, the lane-count boundaries of every width often.
lengths = st.one_of(st.integers(0, 130),
                    st.sampled_from([1, 4, 5, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128,
                                     129, 130]))
DNA = b"ACGT"


@st.composite
def pairs(draw):
    """A query and a target of one kind (bytes over four letters, or str that may hold a
    two-byte letter): unrelated, or the target an edited copy of a stretch of the query with
    letters added around it."""
    n = draw(lengths)
    as_text = draw(st.booleans())
    letters = "ACGT\u0101" if as_text else "ACGT"
    rng = draw(st.randoms(use_true_random=False))
    query = "".join(rng.choice(letters) for _ in range(n))
    if draw(st.booleans()):
        target = "".join(rng.choice(letters) for _ in range(draw(lengths)))
    else:
        start = rng.randint(0, n)
        stretch = list(query[start:rng.randint(start, n)])
        for _ in range(rng.randint(0, 8)):
            at = rng.randint(0, len(stretch))
            if rng.random() < 0.4:
                stretch.insert(at, rng.choice(letters))
            elif at < len(stretch):
                stretch[at] = rng.choice(letters) if rng.random() < 0.5 else ""
        around = [rng.choice(letters) for _ in range(rng.randint(0, 40))]
        cut = rng.randint(0, len(around))
        target = "".join(around[:cut] + stretch + around[cut:])[:130]
    if as_text:
        return query, target
    return query.encode(), target.encode()


raw = st.integers(0, 40).flatmap(
    lambda n: st.binary(min_size=n, max_size=n).map(lambda b: bytes(DNA[c % 4] for c in b)))


def check_or_refused(call, needed, width, expected):
    if refused(width, needed):
        with pytest.raises(ValueError, match="narrower than the automatically selected"):
            call()
    else:
        assert call() == expected


@given(pair=pairs(), gaps=st.sampled_from(GAPS), scores=st.sampled_from(SCORES),
       width=st.sampled_from(WIDTHS))
def test_local_scores_equal_gotoh(modules, pair, gaps, scores, width):
    query, target = pair
    match, mismatch = scores
    kw = options(match, mismatch, gaps, width)
    gotoh = smith_waterman(query, target, match, mismatch, *gaps)
    striped = striped_local(query, target, match, mismatch, gaps)
    generic = pair_width_needed(query, target, match, mismatch, gaps, True)
    channel = pair_width_needed(query, target, match, mismatch, gaps, False)
    linear = gaps[0] == gaps[1]
    for m in modules:
        check_or_refused(lambda: m.smith_waterman_score(query, target, **kw), generic, width,
                         gotoh)
        check_or_refused(lambda: m.smith_waterman_farrar_score(query, target, **kw), channel,
                         width, striped)
        # One target: the batch route (the bound of the same pair) or the pair route.
        listed = list_width_needed(m, generic, channel, gaps)
        check_or_refused(lambda: m.smith_waterman_scores(query, [target], **kw).tolist(),
                         listed, width, [gotoh])
        check_or_refused(lambda: m.smith_waterman_farrar_scores(query, [target], **kw).tolist(),
                         channel, width, [striped])
        check_or_refused(lambda: m.smith_waterman_top_k(query, [target], **kw), listed, width,
                         [(target, gotoh, 0)])
        if linear:
            prepared = [m._prepare_smith_waterman_farrar_score]
            if has_batches(m):
                prepared += [m._prepare_smith_waterman_scores,
                             m._prepare_smith_waterman_farrar_scores]
            for prepare in prepared:
                batch = prepare is not m._prepare_smith_waterman_farrar_score
                second = [target] if batch else target
                if refused(width, channel):
                    with pytest.raises(ValueError, match="narrower than the automatically"):
                        prepare(query, second, **kw)
                    continue
                obj = prepare(query, second, **kw)
                for _ in range(2):
                    if batch:
                        assert m._smith_waterman_scores_prepared(obj).tolist() == [striped]
                        assert m._smith_waterman_farrar_scores_prepared(obj).tolist() == [striped]
                    else:
                        assert m._smith_waterman_farrar_score_prepared(obj) == striped


@given(pair=pairs(), gaps=st.sampled_from(GAPS), scores=st.sampled_from(SCORES),
       width=st.sampled_from(WIDTHS))
def test_global_scores_equal_gotoh(modules, pair, gaps, scores, width):
    query, target = pair
    match, mismatch = scores
    kw = options(match, mismatch, gaps, width)
    gotoh = needleman_wunsch(query, target, match, mismatch, *gaps)
    generic = pair_width_needed(query, target, match, mismatch, gaps, True)
    channel = pair_width_needed(query, target, match, mismatch, gaps, False)
    for m in modules:
        check_or_refused(lambda: m.needleman_wunsch_score(query, target, **kw), generic, width,
                         gotoh)
        check_or_refused(lambda: m.needleman_wunsch_scores(query, [target], **kw).tolist(),
                         list_width_needed(m, generic, channel, gaps), width, [gotoh])
        if gaps[0] == gaps[1] and has_batches(m):
            if refused(width, channel):
                continue
            obj = m._prepare_needleman_wunsch_scores(query, [target], **kw)
            assert m._needleman_wunsch_scores_prepared(obj).tolist() == [gotoh]
            assert m._needleman_wunsch_scores_prepared(obj).tolist() == [gotoh]


@settings(max_examples=40)
@given(query=raw, targets=st.lists(raw, max_size=5), gaps=st.sampled_from(GAPS),
       scores=st.sampled_from(SCORES), k=st.integers(0, 6))
def test_lists_pair_each_target_with_its_score(modules, query, targets, gaps, scores, k):
    match, mismatch = scores
    kw = options(match, mismatch, gaps, None)
    local = [smith_waterman(query, t, match, mismatch, *gaps) for t in targets]
    glob = [needleman_wunsch(query, t, match, mismatch, *gaps) for t in targets]
    striped = [striped_local(query, t, match, mismatch, gaps) for t in targets]
    for m in modules:
        for got in (m.smith_waterman_scores(query, targets, **kw),
                    m.smith_waterman_scores(query, iter(targets), **kw)):
            assert got.dtype == np.int64 and got.tolist() == local
        assert m.needleman_wunsch_scores(query, tuple(targets), **kw).tolist() == glob
        assert m.smith_waterman_farrar_scores(query, targets, **kw).tolist() == striped
        top = m.smith_waterman_top_k(query, iter(targets), k=k, **kw)
        assert sorted((s for _, s, _ in top), reverse=True) == sorted(local, reverse=True)[:k]
        assert all(targets[i] is t and local[i] == s for t, s, i in top)
        if gaps[0] == gaps[1] and has_batches(m):
            obj = m._prepare_smith_waterman_scores(query, targets, **kw)
            assert m._smith_waterman_scores_prepared(obj).tolist() == striped
            assert m._needleman_wunsch_scores_prepared(obj).tolist() == glob


def pseudo_dna(length, step, stride):
    return bytes(b"ACGT"[(i * step + i // stride) % 4] for i in range(length))


@pytest.mark.parametrize("length", [1023, 1024, 1025])
@pytest.mark.parametrize("gaps", [(-1, -1), (0, 0), (2, 2), (-5, -1), (-1, -5)])
def test_long_queries_hand_off_to_every_kernel(modules, length, gaps):
    query = pseudo_dna(length, 7, 5)
    target = query[300:330] + b"TTAC" + query[560:580]
    local = smith_waterman(query, target, 2, -1, *gaps)
    striped = striped_local(query, target, 2, -1, gaps)
    glob = needleman_wunsch(target, query[:70], 2, -1, *gaps)
    for m in modules:
        for width in (None, 16, 32, 64):
            kw = options(2, -1, gaps, width)
            assert m.smith_waterman_score(query, target, **kw) == local
            assert m.smith_waterman_scores(query, [target, target[::-1]], **kw)[0] == local
            assert m.smith_waterman_farrar_score(query, target, **kw) == striped
            assert m.needleman_wunsch_score(target, query[:70], **kw) == glob
            if gaps[0] == gaps[1]:
                obj = m._prepare_smith_waterman_farrar_score(query, target, **kw)
                assert m._smith_waterman_farrar_score_prepared(obj) == striped


@pytest.mark.parametrize("query_length", [31, 32, 33, 63, 64, 65])
def test_global_lengths_around_the_lane_counts(modules, query_length):
    query = pseudo_dna(query_length, 5, 3)
    for gaps in GAPS:
        for target in (query[::-1], query[:20] + query[30:], query + b"G"):
            expected = needleman_wunsch(query, target, 2, -1, *gaps)
            for m in modules:
                for width in (None, 16, 32, 64):
                    kw = options(2, -1, gaps, width)
                    assert m.needleman_wunsch_score(query, target, **kw) == expected
                    assert m.needleman_wunsch_scores(query, [target], **kw).tolist() == [expected]


@pytest.mark.parametrize("gaps", [(-1, -1), (1, 1), (-5, -1)])
def test_square_1024_agrees_across_widths(modules, gaps):
    query, target = pseudo_dna(1024, 13, 7), pseudo_dna(1024, 11, 3)
    for m in modules:
        glob = {w: m.needleman_wunsch_score(query, target, **options(2, -1, gaps, w))
                for w in (16, 32, 64)}
        local = {w: m.smith_waterman_score(query, target, **options(2, -1, gaps, w))
                 for w in (16, 32, 64)}
        assert glob[16] == glob[32] == glob[64] and local[16] == local[32] == local[64]


KNOWN = [
    (lambda m: m.smith_waterman_score(b"AC", b"AC", gap_open_score=-20, gap_extend_score=-10), 4),
    (lambda m: m.smith_waterman_score(b"A", b"BBBB", match_score=3, mismatch_score=1,
                                      gap_score=-1), 1),
    (lambda m: m.smith_waterman_scores(b"ACGT", [b"ACGT", b"", b"TTTT", b"AGT"]).tolist(),
     [8, 0, 2, 5]),
    (lambda m: m.smith_waterman_score(b"AAAA", b"BBBBBB", match_score=3, mismatch_score=3,
                                      gap_score=1), 14),
    (lambda m: m.smith_waterman_top_k(b"AC", (t for t in [b"AC", b"A", b"G"]), k=2),
     [(b"A", 2, 1), (b"AC", 4, 0)]),
    # A gap from the border earns nothing for its first symbol in the striped kernels only.
    (lambda m: m.smith_waterman_farrar_score(b"A", b"B", match_score=2, mismatch_score=-1,
                                             gap_score=1), 0),
    (lambda m: m.smith_waterman_score(b"A", b"B", match_score=2, mismatch_score=-1,
                                      gap_score=1), 1),
    (lambda m: m.smith_waterman_farrar_score(b"AB", b"CD", match_score=-1, mismatch_score=-2,
                                             gap_score=1), 2),
    (lambda m: m.smith_waterman_score(b"AB", b"CD", match_score=-1, mismatch_score=-2,
                                      gap_score=1), 3),
    (lambda m: m.smith_waterman_score(b"GATTACA", b"GCATGCU", match_score=1, mismatch_score=-1,
                                      gap_score=1), 13),
    (lambda m: m.needleman_wunsch_score(b"", b"ABC", gap_open_score=-5, gap_extend_score=-2), -9),
    (lambda m: m.needleman_wunsch_score(b"AB", b"", gap_open_score=-5, gap_extend_score=-2), -7),
    (lambda m: m.needleman_wunsch_score(b"", b""), 0),
    (lambda m: m.needleman_wunsch_score(b"ACGT", b"AGT", gap_open_score=-3,
                                        gap_extend_score=-1), 3),
    (lambda m: m.needleman_wunsch_score(b"B" * 39 + b"A", b"A"), -37),
    (lambda m: m.needleman_wunsch_scores(b"", [b"ABC", b""], gap_score=-2).tolist(), [-6, 0]),
    # gap_extend below gap_open: a long gap scores as repeated openings
    (lambda m: m.needleman_wunsch_score(b"AAAA", b"A", gap_open_score=-1, gap_extend_score=-3),
     -1),
    (lambda m: m.needleman_wunsch_score(b"GATTACA", b"GCATGCU", match_score=5,
                                        mismatch_score=-3, gap_score=1), 26),
]


@pytest.mark.parametrize("call, expected", KNOWN)
def test_known_answers(modules, call, expected):
    for m in modules:
        assert call(m) == expected


def test_prepared_known_answers_and_crossed_batches(modules):
    for m in modules:
        if not has_batches(m):
            continue
        once = m._prepare_needleman_wunsch_scores(b"A", [b"B"], match_score=1, mismatch_score=-3,
                                                  gap_score=1)
        assert m._needleman_wunsch_scores_prepared(once).tolist() == [2]
        assert m._needleman_wunsch_scores_prepared(once).tolist() == [2]
        # A batch answers the evaluating function's own kind of score, closed forms included.
        local = m._prepare_smith_waterman_scores(b"ABC", [b"XYZ"])
        assert m._needleman_wunsch_scores_prepared(local).tolist() == [-3]
        assert m._smith_waterman_scores_prepared(local).tolist() == [0]
        glob = m._prepare_needleman_wunsch_scores(b"ACGT", [b"ACGA", b"ACGT", b""])
        assert m._smith_waterman_scores_prepared(glob).tolist() == [6, 8, 0]
        assert m._needleman_wunsch_scores_prepared(glob).tolist() == [5, 8, -4]
        empty = m._smith_waterman_scores_prepared(m._prepare_smith_waterman_scores(b"A", []))
        assert empty.dtype == np.int64 and empty.shape == (0,)


def test_one_shot_iterables_are_read_once(modules):
    for m in modules:
        assert m.smith_waterman_scores(iter(b"ACGT"), [b"ACGT", b"ACGT"], gap_score=1).tolist() \
            == [8, 8]
        assert m.smith_waterman_farrar_scores(iter(b"ACGT"), [b"ACGT", b"ACGT"],
                                              gap_score=1).tolist() == [8, 8]
        assert m.needleman_wunsch_scores(iter(b"ACGT"), [b"ACGT", b"AGT"], gap_score=1).tolist() \
            == [needleman_wunsch(b"ACGT", t, 2, -1, 1) for t in (b"ACGT", b"AGT")]
        # Lists of the module that scores target by target, with gaps of 0 or less too.
        for gaps in ((-1, -1), (-3, -1), (2, -1)):
            kw = dict(gap_open_score=gaps[0], gap_extend_score=gaps[1])
            assert m.smith_waterman_scores(iter(b"ACGT"), [b"ACGT"] * 2, **kw).tolist() == \
                [smith_waterman(b"ACGT", b"ACGT", 2, -1, *gaps)] * 2
            assert m.needleman_wunsch_scores(iter(b"ACGT"), [b"AGT"] * 2, **kw).tolist() == \
                [needleman_wunsch(b"ACGT", b"AGT", 2, -1, *gaps)] * 2
            assert len(m.smith_waterman_top_k((c for c in b"ACGT"), [b"ACGT"] * 2, **kw)) == 2
            assert [s for _, s, _ in m.smith_waterman_top_k(iter(b"ACGT"), [b"ACGT"] * 2,
                                                            **kw)] == \
                [smith_waterman(b"ACGT", b"ACGT", 2, -1, *gaps)] * 2
        assert m.smith_waterman_score(iter(b"ACGT"), iter(b"ACGT"), gap_score=1) == 8
        assert m.needleman_wunsch_score(iter(b"ACGT"), iter(b"AGT")) == 5


class Shuffling:
    """A re-iterable whose second pass differs from its first."""

    def __init__(self):
        self.passes = 0

    def __iter__(self):
        self.passes += 1
        return iter([b"AC", b"G"] if self.passes == 1 else [b"G", b"AC"])


@pytest.mark.parametrize("gaps", [(-1, -1), (-3, -1), (1, 1)])
def test_top_k_pairs_each_item_with_its_own_score(modules, gaps):
    kw = dict(gap_open_score=gaps[0], gap_extend_score=gaps[1])
    for m in modules:
        assert m.smith_waterman_top_k(b"AC", Shuffling(), k=5, **kw) == \
            [(b"AC", smith_waterman(b"AC", b"AC", 2, -1, *gaps), 0),
             (b"G", smith_waterman(b"AC", b"G", 2, -1, *gaps), 1)]
        assert m.smith_waterman_top_k(b"AC", [b"AC", b"A"], k=0, **kw) == []


def test_top_k_selection_keeps_the_best(modules):
    targets = [b"ACGT", b"A", b"ACG", b"T", b"ACGTACGT", b"CG"]
    for m in modules:
        top = m.smith_waterman_top_k(b"ACGT", targets, k=3)
        assert sorted(s for _, s, _ in top) == [6, 8, 8]
        assert {i for _, _, i in top} == {0, 2, 4}


def test_prepared_classes_refuse_construction_and_other_objects(modules):
    for m in modules:
        single = m._prepare_smith_waterman_farrar_score(b"A", b"A")
        with pytest.raises(TypeError):
            m._PreparedSmithWatermanFarrarScore()
        for wrong in (None, b"A", m._prepare_smith_waterman_affine_score(b"A", b"A")):
            with pytest.raises(TypeError):
                m._smith_waterman_farrar_score_prepared(wrong)
        if not has_batches(m):
            for name in ("_PreparedScoreBatch", "_prepare_smith_waterman_scores",
                         "_smith_waterman_scores_prepared", "_prepare_smith_waterman_farrar_scores",
                         "_smith_waterman_farrar_scores_prepared",
                         "_prepare_needleman_wunsch_scores", "_needleman_wunsch_scores_prepared"):
                assert not hasattr(m, name)
            continue
        batch = m._prepare_smith_waterman_scores(b"A", [b"A"])
        with pytest.raises(TypeError):
            m._PreparedScoreBatch()
        with pytest.raises(TypeError):
            m._smith_waterman_farrar_score_prepared(batch)
        for evaluate in (m._smith_waterman_scores_prepared, m._smith_waterman_farrar_scores_prepared,
                         m._needleman_wunsch_scores_prepared):
            for wrong in (None, single, m._prepare_smith_waterman_affine_scores(b"A", [b"A"])):
                with pytest.raises(TypeError):
                    evaluate(wrong)


def wide_symbols(n):
    return "".join(chr(0x100 + i) for i in range(n))


# The vector modules test a requested width against the storage of str inputs before the
# channel encoder; _swar's generic encoder judges the width itself (see test_swar).
def STORAGE_FIRST(m):
    return m.smith_waterman_score("ab", "ab", width=7)


ERRORS = [
    (lambda m: m.smith_waterman_score("\u0101", "\u0101", width=8), ValueError,
     "width cannot be narrower than the automatically selected kernel width"),
    (STORAGE_FIRST, ValueError,
     "width cannot be narrower than the automatically selected kernel width"),
    (lambda m: m.smith_waterman_score(b"ab", b"ab", width=7), ValueError,
     "width must be None, 0, 8, 16, 32, or 64"),
    (lambda m: m.needleman_wunsch_score(b"ab", b"ab", width=12), ValueError,
     "width must be None, 0, 8, 16, 32, or 64"),
    (lambda m: m.smith_waterman_score(b"ab" * 40, b"ab", width=8), ValueError,
     "width cannot be narrower than the automatically selected kernel width"),
    (lambda m: m.smith_waterman_scores(b"A", 5), TypeError,
     "targets must be a sequence of target sequences"),
    (lambda m: m.smith_waterman_scores(b"A", 5, gap_score=1), TypeError,
     "targets must be a sequence of target sequences"),
    (lambda m: m.needleman_wunsch_scores(b"A", 5), TypeError,
     "targets must be a sequence of target sequences"),
    (lambda m: m.smith_waterman_top_k(b"A", 5), TypeError,
     "targets must be a sequence of target sequences"),
    (lambda m: m.smith_waterman_farrar_score(wide_symbols(200), wide_symbols(257)), ValueError,
     "Farrar token channel supports at most 256 distinct symbols"),
    (lambda m: m.smith_waterman_score(b"a", "a"), TypeError,
     "bytes and str inputs cannot be aligned directly against each other"),
    (lambda m: m.smith_waterman_score(b"a", b"a", match_score=2**62, gap_score=1), OverflowError,
     "alignment score bound exceeds the 64-bit kernel capacity"),
    (lambda m: m.smith_waterman_score(b"a", b"a", width=1.5), RuntimeError, "std::bad_cast"),
    (lambda m: m.smith_waterman_score(b"a", b"a", width=-8), RuntimeError, "std::bad_cast"),
    (lambda m: m.needleman_wunsch_score(b"a", b"a", gap_open_score=1.5), RuntimeError,
     "std::bad_cast"),
    (lambda m: m.smith_waterman_scores(b"a", [b"a"], gap_extend_score="x"), RuntimeError,
     "std::bad_cast"),
    # The width is converted before the targets are read, except by top-k.
    (lambda m: m.smith_waterman_scores(b"A", 5, width=1.5), RuntimeError, "std::bad_cast"),
    (lambda m: m.smith_waterman_top_k(b"A", 5, width=1.5), TypeError,
     "targets must be a sequence of target sequences"),
    (lambda m: m._prepare_smith_waterman_farrar_score(b"A", b"A", gap_open_score=-3,
                                                      gap_extend_score=-1), ValueError,
     "prepared Farrar scoring currently requires linear gaps; gap_open_score and "
     "gap_extend_score must match"),
    (lambda m: m.smith_waterman_score(b"a", b"a", 1), TypeError, "incompatible function"),
    (lambda m: m.smith_waterman_top_k(b"a", [b"a"], 1), TypeError, "incompatible function"),
    (lambda m: m.smith_waterman_top_k(b"a", [b"a"], k=-1), TypeError, "incompatible function"),
    (lambda m: m.smith_waterman_score(b"a", b"a", match_score=2**63), TypeError,
     "incompatible function"),
]


@pytest.mark.parametrize("call, error, text", ERRORS)
def test_errors(modules, call, error, text):
    for m in modules:
        if call is STORAGE_FIRST and m.__name__ == "tarnwick._swar":
            continue
        with pytest.raises(error, match=text.replace("(", r"\(").replace(")", r"\)")):
            call(m)


def test_batch_only_errors(modules):
    for m in modules:
        if not has_batches(m):
            continue
        symbols = [wide_symbols(257)[i:i + 1] for i in range(257)]
        # One alphabet over every target on the batch route; per pair with a positive gap.
        with pytest.raises(ValueError, match="at most 256 distinct symbols"):
            m.smith_waterman_farrar_scores("a", symbols)
        assert m.smith_waterman_farrar_scores("a", symbols, gap_score=1).tolist() == [0] * 257
        for prepare in (m._prepare_smith_waterman_scores, m._prepare_needleman_wunsch_scores):
            with pytest.raises(ValueError, match="requires linear gaps"):
                prepare(b"A", [b"A"], gap_open_score=-3, gap_extend_score=-1)
            with pytest.raises(TypeError, match="targets must be a sequence"):
                prepare(b"A", 5)


def test_lists_target_by_target_count_symbols_per_pair(modules):
    symbols = [wide_symbols(257)[i:i + 1] for i in range(257)]
    for m in modules:
        if has_batches(m):
            with pytest.raises(ValueError, match="at most 256 distinct symbols"):
                m.smith_waterman_scores("a", symbols)
        else:
            assert m.smith_waterman_scores("a", symbols).tolist() == [0] * 257
            assert m.smith_waterman_farrar_scores("a", symbols).tolist() == [0] * 257


def test_arrays_are_int64_and_owned(modules):
    for m in modules:
        for got in (m.smith_waterman_scores(b"A", []), m.needleman_wunsch_scores(b"A", []),
                    m.smith_waterman_farrar_scores(b"A", [], gap_score=1)):
            assert got.dtype == np.int64 and got.shape == (0,)
        first = m.smith_waterman_scores(b"AC", [b"AC", b"G"])
        view = first[:1]
        del first
        assert view.tolist() == [4]
