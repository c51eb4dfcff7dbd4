"""Scores whose bound lands anywhere up to the 8- and 16-bit lane limits, with gaps large
against the match score, on every score route of every backend: each equals the Gotoh
reference and the same call on 64-bit lanes."""

import pytest
from hypothesis import given, settings, strategies as st

from conftest import BACKENDS, backend_runs, load_backend
from reference import needleman_wunsch, smith_waterman, smith_waterman_striped
from test_alignment_scores import striped_local

LIMITS = {8: 127, 16: 32767}


@pytest.fixture(scope="module")
def modules():
    return [load_backend(n) for n in sorted(BACKENDS) if backend_runs(n)]


@st.composite
def lane_limit_cases(draw):
    """(query, targets, match, mismatch, gap_open, gap_extend): the largest score magnitude
    times (query length + longest target) lands at a drawn fraction of a lane limit, just
    under it often."""
    limit = LIMITS[draw(st.sampled_from(sorted(LIMITS)))]
    longest_total = 127 if limit == 127 else 300
    total = draw(st.one_of(st.integers(1, longest_total),
                           st.sampled_from([1, 2, 3, 7, 16, 17, 32, 33, 65, 129, 257])))
    total = min(total, longest_total)
    match = draw(st.integers(1, 40))
    mismatch = draw(st.integers(-40, match))
    gap_open = draw(st.one_of(st.integers(-60, 0), st.integers(1, 4)))
    gap_extend = gap_open if draw(st.booleans()) else draw(st.one_of(st.integers(-60, 0),
                                                                     st.integers(1, 4)))
    scores = [match, mismatch, gap_open, gap_extend]
    # Scale the scores so that the largest magnitude is the top the fraction allows, keeping
    # their proportions (rounded, match at least 1).
    fraction = draw(st.sampled_from([1.0, 1.0, 0.97, 0.6, 0.25]))
    top = max(1, int(limit * fraction) // total)
    largest = max(abs(s) for s in scores)
    scaled = [round(s * top / largest) for s in scores]
    scaled[0] = max(1, scaled[0])
    biggest = max(range(4), key=lambda i: abs(scaled[i]))
    scaled[biggest] = top if scaled[biggest] >= 0 else -top
    if gap_open == gap_extend:
        scaled[3] = scaled[2]
    match, mismatch, gap_open, gap_extend = scaled

    rng = draw(st.randoms(use_true_random=False))
    m = draw(st.one_of(st.integers(0, total), st.sampled_from([0, 1, 2, total - 1, total])))
    m = max(0, min(total, m))
    alphabet = "ACGT"[:draw(st.integers(1, 4))]
    query = "".join(rng.choice(alphabet) for _ in range(m))
    targets = []
    for i in range(draw(st.integers(1, 3))):
        n = total - m if i == 0 else rng.randint(0, total - m)
        if query and rng.random() < 0.5:
            # An edited copy of a stretch of the query, so that matches add up.
            start = rng.randint(0, len(query))
            body = list(query[start:start + n])
            for _ in range(rng.randint(0, 4)):
                if body:
                    body[rng.randrange(len(body))] = rng.choice(alphabet)
            body += [rng.choice(alphabet) for _ in range(n - len(body))]
            targets.append("".join(body))
        else:
            targets.append("".join(rng.choice(alphabet) for _ in range(n)))
    kind = draw(st.sampled_from(["bytes", "str", "items"]))
    if kind == "bytes":
        query, targets = query.encode(), [t.encode() for t in targets]
    elif kind == "items":
        query, targets = list(query), [list(t) for t in targets]
    return query, targets, match, mismatch, gap_open, gap_extend


def has_batches(m):
    return hasattr(m, "_PreparedScoreBatch")


def score_routes(m, query, targets, kw):
    """Every score route of the module on one case, as (name, result) pairs."""
    first = targets[0]
    linear = kw["gap_open_score"] == kw["gap_extend_score"]
    yield "sw pair", m.smith_waterman_score(query, first, **kw)
    yield "nw pair", m.needleman_wunsch_score(query, first, **kw)
    yield "sw list", m.smith_waterman_scores(query, targets, **kw).tolist()
    yield "nw list", m.needleman_wunsch_scores(query, targets, **kw).tolist()
    top = m.smith_waterman_top_k(query, targets, k=len(targets), **kw)
    yield "sw top-k", [s for _, s, _ in sorted(top, key=lambda entry: entry[2])]
    yield "farrar pair", m.smith_waterman_farrar_score(query, first, **kw)
    yield "farrar list", m.smith_waterman_farrar_scores(query, targets, **kw).tolist()
    yield "sw path info", m.smith_waterman_path_info(query, first, **kw).score
    yield "nw path info", m.needleman_wunsch_path_info(query, first, **kw).score
    if linear:
        obj = m._prepare_smith_waterman_farrar_score(query, first, **kw)
        yield "farrar prepared", m._smith_waterman_farrar_score_prepared(obj)
    local = m._prepare_smith_waterman_affine_score(query, first, **kw)
    yield "affine prepared", m._smith_waterman_affine_score_prepared(local)
    yield "affine prepared as farrar", m._smith_waterman_affine_farrar_score_prepared(local)
    farrar = m._prepare_smith_waterman_affine_farrar_score(query, first, **kw)
    yield "affine farrar prepared", m._smith_waterman_affine_farrar_score_prepared(farrar)
    glob = m._prepare_needleman_wunsch_affine_score(query, first, **kw)
    yield "nw affine prepared", m._needleman_wunsch_affine_score_prepared(glob)
    if not has_batches(m):
        return
    if linear:
        for prepare in (m._prepare_smith_waterman_scores, m._prepare_smith_waterman_farrar_scores):
            batch = prepare(query, targets, **kw)
            yield "sw batch", m._smith_waterman_scores_prepared(batch).tolist()
            yield "farrar batch", m._smith_waterman_farrar_scores_prepared(batch).tolist()
        batch = m._prepare_needleman_wunsch_scores(query, targets, **kw)
        yield "nw batch", m._needleman_wunsch_scores_prepared(batch).tolist()
    for prepare in (m._prepare_smith_waterman_affine_scores,
                    m._prepare_smith_waterman_affine_farrar_scores):
        batch = prepare(query, targets, **kw)
        yield "affine batch", m._smith_waterman_affine_scores_prepared(batch).tolist()
        yield "affine farrar batch", m._smith_waterman_affine_farrar_scores_prepared(
            batch).tolist()
    batch = m._prepare_needleman_wunsch_affine_scores(query, targets, **kw)
    yield "nw affine batch", m._needleman_wunsch_affine_scores_prepared(batch).tolist()


def expected_scores(query, targets, match, mismatch, gap_open, gap_extend):
    gaps = (gap_open, gap_extend)
    local = [smith_waterman(query, t, match, mismatch, *gaps) for t in targets]
    glob = [needleman_wunsch(query, t, match, mismatch, *gaps) for t in targets]
    # The linear striped routes answer equal match and mismatch scores in closed form; the
    # affine ones always run the striped model.
    striped = [striped_local(query, t, match, mismatch, gaps) for t in targets]
    affine = [smith_waterman_striped(query, t, match, mismatch, *gaps) for t in targets]
    return {
        "sw pair": local[0], "nw pair": glob[0], "sw list": local, "nw list": glob,
        "sw top-k": local, "farrar pair": striped[0], "farrar list": striped,
        "sw path info": local[0], "nw path info": glob[0], "farrar prepared": striped[0],
        "affine prepared": affine[0], "affine prepared as farrar": affine[0],
        "affine farrar prepared": affine[0], "nw affine prepared": glob[0],
        "sw batch": striped, "farrar batch": striped, "nw batch": glob,
        "affine batch": affine, "affine farrar batch": affine, "nw affine batch": glob,
    }


@settings(max_examples=400)
@given(case=lane_limit_cases())
def test_every_score_route_is_exact_up_to_the_lane_limits(modules, case):
    query, targets, match, mismatch, gap_open, gap_extend = case
    expected = expected_scores(*case)
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
              gap_extend_score=gap_extend)
    for m in modules:
        automatic = list(score_routes(m, query, targets, kw))
        wide = list(score_routes(m, query, targets, dict(kw, width=64)))
        for (name, got), (_, at_64) in zip(automatic, wide):
            assert (name, got) == (name, expected[name]), m.__name__
            assert (name, at_64) == (name, expected[name]), m.__name__


# Found at the edges of the lane types: a scan constant of the global linear kernel that did
# not fit its lane wrapped to a positive value and raised real cells.
KNOWN = [
    ((b"A", b"CCCCCC"), dict(gap_score=-10), -51),
    ((b"A", b"CCCCCC"), dict(gap_score=-10, width=32), -51),
    ((b"A", b"BBBBA"), dict(match_score=5000, gap_score=-5000), -15000),
]


@pytest.mark.parametrize("args, kw, expected", KNOWN)
def test_known_global_scores_at_the_lane_limits(modules, args, kw, expected):
    for m in modules:
        assert m.needleman_wunsch_score(*args, **kw) == expected, m.__name__
        assert m.needleman_wunsch_scores(args[0], [args[1]], **kw).tolist() == [expected]
        if has_batches(m):
            batch = m._prepare_needleman_wunsch_scores(args[0], [args[1]], **kw)
            assert m._needleman_wunsch_scores_prepared(batch).tolist() == [expected]


# Local affine scores run first on 8- or 16-bit lanes whatever the score bound, and move to
# wider lanes only when such a run comes near the top of its lanes (its best score plus the
# largest profile value reaching the lane maximum). The cases below put the real score just
# under, at and just over those points while the bound picks wider lanes.

def local_affine_routes(m, query, targets, kw, paths=True):
    """Every local affine score route of the module, as (name, result) pairs."""
    first = targets[0]
    yield "pair", m.smith_waterman_score(query, first, **kw)
    yield "list", m.smith_waterman_scores(query, targets, **kw).tolist()
    top = m.smith_waterman_top_k(query, targets, k=len(targets), **kw)
    yield "top-k", [s for _, s, _ in sorted(top, key=lambda entry: entry[2])]
    yield "top-1", [s for _, s, _ in m.smith_waterman_top_k(query, targets, k=1, **kw)]
    yield "farrar pair", m.smith_waterman_farrar_score(query, first, **kw)
    yield "farrar list", m.smith_waterman_farrar_scores(query, targets, **kw).tolist()
    if paths:
        yield "path info", m.smith_waterman_path_info(query, first, **kw).score
    local = m._prepare_smith_waterman_affine_score(query, first, **kw)
    yield "prepared", m._smith_waterman_affine_score_prepared(local)
    yield "prepared again", m._smith_waterman_affine_farrar_score_prepared(local)
    if has_batches(m):
        batch = m._prepare_smith_waterman_affine_scores(query, targets, **kw)
        yield "batch", m._smith_waterman_affine_scores_prepared(batch).tolist()
        yield "batch again", m._smith_waterman_affine_farrar_scores_prepared(batch).tolist()


def expected_local(scores, positive):
    """The expected results of local_affine_routes from one score per target: the scalar
    model of the pair routes and the striped model of the others differ only for a positive
    gap value."""
    local, striped = scores
    return {"pair": local[0], "list": local, "top-k": local, "top-1": [max(local)],
            "farrar pair": striped[0], "farrar list": striped, "path info": local[0],
            "prepared": striped[0], "prepared again": striped[0], "batch": striped,
            "batch again": striped}


def check_local_routes(modules, query, targets, kw, local, striped, widths=(None, 32, 64),
                       paths=True):
    expected = expected_local((local, striped), max(kw["gap_open_score"],
                                                    kw["gap_extend_score"]) > 0)
    if sorted(local).count(max(local)) > 1:
        del expected["top-1"]  # which of equal targets is kept is the heap's business
    for m in modules:
        for width in widths:
            for name, got in local_affine_routes(m, query, targets, dict(kw, width=width),
                                                 paths):
                if name in expected:
                    assert (name, width, got) == (name, width, expected[name]), m.__name__


def planted(rng, core, flank, alphabet="ACGT"):
    """(query, target): `core` copied into both between unrelated random flanks."""
    side = lambda n: "".join(rng.choice(alphabet) for _ in range(n))  # noqa: E731
    return side(flank) + core + side(flank), side(flank + 3) + core + side(flank)


# (lane top, match, mismatch, gap_open, gap_extend): the score of a planted exact copy of k
# symbols is about match * k; k runs across the point where the narrow run gives up.
NARROW_TOPS = [
    (127, 1, -3, -5, -2),
    (127, 2, -1, -3, -1),
    (127, 5, -4, -120, -8),     # gaps large against the match, still within 8-bit sums
    (127, 3, -2, -100, -60),    # gap_open + gap_extend below -128: 16-bit lanes first
    (127, 2, -2, -2, -6),       # extending costs more than opening
    (127, 2, -1, -3, 1),        # a positive gap value: no narrow run
    (32767, 100, -100, -120, -30),
    (32767, 127, -128, -128, 0),
    (32767, 300, -200, -400, -100),  # beyond 8-bit scores, 16-bit lanes first
    (32767, 120, -50, -60, -90),
]


@pytest.mark.parametrize("top, match, mismatch, gap_open, gap_extend", NARROW_TOPS)
def test_local_affine_scores_at_the_top_of_narrow_lanes(modules, top, match, mismatch,
                                                        gap_open, gap_extend):
    import random

    rng = random.Random(top * 7 + match)
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
              gap_extend_score=gap_extend)
    gaps = (gap_open, gap_extend)
    centre = top // match
    for k in sorted({centre - 3, centre - 2, centre - 1, centre, centre + 1, centre + 2}):
        core = "".join(rng.choice("ACGT") for _ in range(k))
        query, target = planted(rng, core, 6)
        # a second target holds the core twice over, one a small one that scores low
        targets = [target, core[: k // 2] + "T" + core, core[:3]]
        local = [smith_waterman(query, t, match, mismatch, *gaps) for t in targets]
        striped = [striped_local(query, t, match, mismatch, gaps) for t in targets]
        check_local_routes(modules, query, targets, kw, local, striped)
        for kind in (bytes, list):
            q = query.encode() if kind is bytes else list(query)
            ts = [t.encode() if kind is bytes else list(t) for t in targets]
            for m in modules:
                assert m.smith_waterman_score(q, ts[0], **kw) == local[0]


# Long pairs: the old bound (largest magnitude times m + n) picks 32-bit lanes while the real
# score is far below the 16-bit top, or above it. The module without vector lanes keeps the
# width of the bound and serves as the oracle.
@pytest.mark.parametrize("length, scores", [
    (6000, (1, -3, -5, -2)),       # a small score: 8-bit lanes suffice
    (5600, (3, -1, -3, -1)),       # scores in the thousands: 16-bit lanes
    (11000, (2, -1, -3, -1)),      # bound 44,000, score near 4,400
])
def test_long_local_affine_pairs_on_narrow_lanes(modules, swar, length, scores):
    import random

    rng = random.Random(length)
    match, mismatch, gap_open, gap_extend = scores
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
              gap_extend_score=gap_extend)
    query = "".join(rng.choice("ACGT") for _ in range(length)).encode()
    target = "".join(rng.choice("ACGT") for _ in range(length)).encode()
    # a copy of the query scores match * length, past the 16-bit top from 10,923 on at 3
    targets = [target, query[: length // 3], b"ACGT" * 40]
    local = [swar.smith_waterman_score(query, t, **kw) for t in targets]
    assert local[1] == match * (length // 3)
    vector = [m for m in modules if m is not swar]
    check_local_routes(vector, query, targets, kw, local, local, widths=(None, 64),
                       paths=length < 6000)


def test_local_affine_batch_mixes_narrow_and_wide_targets(modules):
    """Targets that saturate the narrow lanes among targets that do not: every score in its
    place, and the top-k lists in their heap order."""
    import random

    rng = random.Random(5)
    core = "".join(rng.choice("ACGT") for _ in range(200))
    query = "".join(rng.choice("ACGT") for _ in range(40)) + core
    targets = []
    for i in range(40):
        k = rng.choice([5, 20, 60, 62, 63, 64, 65, 120, 200])
        targets.append("".join(rng.choice("ACGT") for _ in range(rng.randint(0, 30))) +
                       core[:k])
    match, mismatch, gap_open, gap_extend = 2, -1, -3, -1
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
              gap_extend_score=gap_extend)
    local = [smith_waterman(query, t, match, mismatch, gap_open, gap_extend) for t in targets]
    check_local_routes(modules, query, targets, kw, local, local)
    for m in modules:
        for k in (1, 3, 10):
            wide = m.smith_waterman_top_k(query, targets, k=k, width=64, **kw)
            automatic = m.smith_waterman_top_k(query, targets, k=k, **kw)
            assert automatic == wide
            assert [s for _, s, _ in automatic] == [local[i] for _, _, i in automatic]


def test_prepared_local_objects_evaluate_globally_as_their_twins(modules):
    """A local prepared object holds narrower states too; the global evaluation of it still
    gives the global score, and the local evaluation of a global object the local one."""
    query, target = b"ACGTTGCAAGGCT" * 12, b"ACGTAGCAAGCT" * 12
    kw = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1)
    for m in modules:
        local = m._prepare_smith_waterman_affine_score(query, target, **kw)
        glob = m._prepare_needleman_wunsch_affine_score(query, target, **kw)
        assert (m._needleman_wunsch_affine_score_prepared(local) ==
                m.needleman_wunsch_score(query, target, **kw))
        assert (m._smith_waterman_affine_score_prepared(glob) ==
                m.smith_waterman_score(query, target, **kw))
        if has_batches(m):
            local = m._prepare_smith_waterman_affine_scores(query, [target, query], **kw)
            assert (m._needleman_wunsch_affine_scores_prepared(local).tolist() ==
                    m.needleman_wunsch_scores(query, [target, query], **kw).tolist())


# Long queries run in blocks of 256 segments (8192 positions on 8-bit lanes, 4096 on 16-bit,
# 2048 on 32-bit, 1024 on 64-bit) that pass H and the vertical gap down their edges. Planted
# alignments cross an edge on the diagonal and through a vertical gap (query symbols the target
# lacks), short or longer than a whole lane.
@pytest.mark.parametrize("scores, length, edge, core", [
    ((1, -3, -5, -2), 13000, 8192, 30),        # 8-bit lanes, small scores
    ((1, -3, -4, 0), 13000, 8192, 30),         # free extension: a gap through a whole lane
    ((2, -1, -3, -1), 9000, 4096, 300),        # 8-bit lanes saturate, then 16-bit
    ((40000, -20000, -60000, -20000), 5000, 2048, 200),
    ((3000000, -1000000, -4000000, -1000000), 3000, 1024, 150),
])
@pytest.mark.parametrize("shift", [-3, 0, 1, 40])
def test_long_queries_cross_their_block_edges(modules, swar, scores, length, edge, core, shift):
    import random

    rng = random.Random(length + shift)
    match, mismatch, gap_open, gap_extend = scores
    kw = dict(match_score=match, mismatch_score=mismatch, gap_open_score=gap_open,
              gap_extend_score=gap_extend)
    side = lambda n: "".join(rng.choice("ACGT") for _ in range(n))  # noqa: E731
    first, second, third = side(core), side(core), side(core)
    targets = []
    for gap in (0, 3, 40, 300):
        # `first` ends `shift` positions past the edge, then `gap` query symbols, `second`
        head = side(edge + shift - core)
        query = head + first + side(gap) + second
        query += side(edge - 10 - len(query) % edge) + third  # `third` straddles the next edge
        query += side(length - len(query))
        target = side(20) + first + second + side(30) + third + side(20)
        targets.append((query.encode(), target.encode()))
    vector = [m for m in modules if m is not swar]
    for query, target in targets:
        expected = swar.smith_waterman_score(query, target, **kw)
        for m in vector:
            for width in (None, 64):
                got = (m.smith_waterman_score(query, target, width=width, **kw),
                       m.smith_waterman_farrar_score(query, target, width=width, **kw),
                       m.smith_waterman_top_k(query, [target], k=1, width=width, **kw)[0][1])
                assert got == (expected,) * 3, (m.__name__, width)
