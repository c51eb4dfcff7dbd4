"""Global linear CIGARs and paths of the vector modules, which fill only a band of diagonals
that holds every optimal alignment: the texts must be those of the full-matrix walk (up to
0xFFFFFF cells) and of the divide and conquer (above), cell for cell, at every band edge."""

import random

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from conftest import BACKENDS, backend_runs, load_backend
from reference import cigar_text, linear_space_operations, linear_traceback
from test_alignment_paths import admissible_widths

VECTOR = [n for n in sorted(BACKENDS) if n != "swar"]


@pytest.fixture(params=VECTOR)
def banded(request):
    if not backend_runs(request.param):
        pytest.skip(f"processor cannot run the {request.param} backend")
    return load_backend(request.param)


def scalar():
    """The scalar fills the vector modules replace, kept by _swar."""
    return load_backend("swar")


def mutate(rng, seq, edits, alphabet):
    seq = list(seq)
    for _ in range(edits):
        k = rng.randrange(len(seq) + 1)
        kind = rng.randrange(3)
        if kind == 0 and k < len(seq):
            seq[k] = rng.choice(alphabet)
        elif kind == 1 and k < len(seq):
            del seq[k]
        else:
            seq.insert(k, rng.choice(alphabet))
    return seq


def detour(rng, length, away, alphabet="ACGT"):
    """A pair whose alignment leaves the diagonals between the corners by `away`: `away`
    target symbols inserted after a common prefix and as many query symbols appended."""
    common = [rng.choice(alphabet) for _ in range(length)]
    cut = rng.randrange(length // 4, length // 2)
    query = common + [rng.choice(alphabet) for _ in range(away)]
    target = common[:cut] + [rng.choice(alphabet) for _ in range(away)] + common[cut:]
    return "".join(query).encode(), "".join(target).encode()


def full_matrix_cigar(query, target, match, mismatch, gap):
    return cigar_text(linear_traceback(query, target, match, mismatch, gap, local=False)[5])


def assert_full_matrix_walk(module, query, target, match, mismatch, gap, width=None):
    kw = dict(match_score=match, mismatch_score=mismatch, gap_score=gap)
    if width:
        kw["width"] = width
    score, _, _, _, _, operations = linear_traceback(query, target, match, mismatch, gap,
                                                     local=False)
    if gap <= 0:
        assert module.needleman_wunsch_cigar(query, target, **kw) == cigar_text(operations)
    info = module.needleman_wunsch_path_info(query, target, **kw)
    assert (info.score, info.cigar) == (score, cigar_text(operations))
    assert module.needleman_wunsch_path(query, target, **kw).operations == operations


SCORES = [(2, -1, -1), (0, -1, -1), (1, -1, -2), (1, 0, -1), (3, -2, -5), (1, -3, -7),
          (2, 1, -1), (-1, -2, -1), (2, -1, 0), (1, -1, 1), (1, -2, -20)]


@settings(max_examples=150)
@given(data=st.data(), length=st.sampled_from([15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 97]),
       edits=st.integers(0, 12), alphabet=st.sampled_from(["AB", "ACGT", "A"]),
       scores=st.sampled_from(SCORES), swap=st.booleans())
def test_full_matrix_walk(banded, data, length, edits, alphabet, scores, swap):
    rng = random.Random(data.draw(st.integers(0, 2**32)))
    query = [rng.choice(alphabet) for _ in range(length)]
    target = mutate(rng, query, edits, alphabet)
    query, target = "".join(query).encode(), "".join(target).encode()
    if swap:
        query, target = target, query
    width = data.draw(st.sampled_from([None] + admissible_widths(query, target, *scores)))
    assert_full_matrix_walk(banded, query, target, *scores, width)


@pytest.mark.parametrize("away", [62, 63, 64, 65, 66, 127, 128, 129])
@pytest.mark.parametrize("scores", [(2, -1, -1), (0, -1, -1), (1, -3, -2)])
def test_detours_at_the_first_band(banded, away, scores):
    # The first score pass keeps 64 diagonals either side of the corners' diagonals: an
    # alignment that leaves them by 64 still fits, by 65 it does not, and the pass's score is
    # then only a bound; the band it implies must still hold the optimal alignment.
    rng = random.Random(away)
    query, target = detour(rng, 150, away)
    assert_full_matrix_walk(banded, query, target, *scores)
    assert_full_matrix_walk(banded, target, query, *scores)


@pytest.mark.parametrize("length, seed, alphabet, scores", [
    (4200, 1, "AB", (2, -1, -1)),
    (4097, 2, "ACGT", (0, -1, -1)),
    (4500, 3, "AC", (1, -2, -3)),
    # 16-bit cells just under their bound (3 x 10,922), and the first pair over it.
    (5461, 4, "AB", (1, -3, -3)),
    (5462, 4, "AB", (1, -3, -3)),
])
def test_divide_and_conquer(banded, length, seed, alphabet, scores):
    rng = random.Random(seed)
    query = [rng.choice(alphabet) for _ in range(length)]
    target = mutate(rng, query, length // 12, alphabet)
    # A long detour, so that the halves' bands are of unequal widths.
    target[length // 3:length // 3] = [rng.choice(alphabet) for _ in range(150)]
    query, target = "".join(query).encode(), "".join(target[:length]).encode()
    assert len(query) * len(target) > 0xFFFFFF
    kw = dict(match_score=scores[0], mismatch_score=scores[1], gap_score=scores[2])
    expected = scalar().needleman_wunsch_cigar(query, target, **kw)
    assert banded.needleman_wunsch_cigar(query, target, **kw) == expected
    assert banded.needleman_wunsch_trade_cigar(query, target, **kw) == expected


def test_divide_and_conquer_against_the_reference(banded):
    np = pytest.importorskip("numpy")
    rng = random.Random(7)
    query = [rng.choice("AB") for _ in range(4300)]
    target = mutate(rng, query, 300, "AB")
    query, target = "".join(query).encode(), "".join(target).encode()
    assert len(query) * len(target) > 0xFFFFFF
    codes = {c: k for k, c in enumerate(sorted(set(query + target)))}
    a = np.array([codes[c] for c in query], dtype=np.int64)
    b = np.array([codes[c] for c in target], dtype=np.int64)
    assert banded.needleman_wunsch_cigar(query, target) == cigar_text(
        linear_space_operations(a, b, 2, -1, -1))


@pytest.mark.parametrize("query_length, target_length", [
    (4095, 4097),   # 16,777,215 cells: the full matrix
    (4096, 4096),   # 16,777,216: divide and conquer
    (16, 1048575),  # the full matrix, 16 rows
    (17, 1048576),  # divide and conquer over a long target
])
def test_route_threshold(banded, query_length, target_length):
    rng = random.Random(query_length)
    query = [rng.choice("ACGT") for _ in range(query_length)]
    target = mutate(rng, query, query_length // 10, "ACGT")
    target += [rng.choice("ACGT") for _ in range(target_length - len(target))]
    query, target = "".join(query).encode(), "".join(target[:target_length]).encode()
    for kw in (dict(), dict(match_score=4, mismatch_score=-4, gap_score=-4)):
        assert banded.needleman_wunsch_cigar(query, target, **kw) == \
            scalar().needleman_wunsch_cigar(query, target, **kw)


@pytest.mark.parametrize("query_length, target_length, scores", [
    (21, 21, (1, -3, -3)),       # bound 126: 8-bit cells
    (21, 22, (1, -3, -3)),       # 129: 16-bit
    (64, 63, (1, -1, -1)),       # 127: 8-bit, 32 lanes
    (64, 64, (1, -1, -1)),       # 128: 16-bit
    (4095, 4096, (4, -4, -4)),   # 32,764: 16-bit cells, the full matrix
    (4096, 4096, (4, -4, -4)),   # 32,768: 32-bit, divide and conquer
])
def test_lane_limits(banded, query_length, target_length, scores):
    rng = random.Random(query_length + target_length)
    query = [rng.choice("AB") for _ in range(query_length)]
    target = mutate(rng, query, max(2, query_length // 8), "AB")
    target = (target + [rng.choice("AB") for _ in range(target_length)])[:target_length]
    query, target = "".join(query).encode(), "".join(target).encode()
    kw = dict(match_score=scores[0], mismatch_score=scores[1], gap_score=scores[2])
    assert banded.needleman_wunsch_cigar(query, target, **kw) == \
        scalar().needleman_wunsch_cigar(query, target, **kw)
    if query_length < 100:
        assert_full_matrix_walk(banded, query, target, *scores)


def test_unrelated_pairs_keep_the_whole_matrix(banded):
    # No band helps: the rule's band is the whole matrix and the walk is the full one.
    rng = random.Random(11)
    query = bytes(rng.choice(b"ACGT") for _ in range(300))
    target = bytes(rng.choice(b"ACGT") for _ in range(280))
    for scores in [(2, -1, -1), (1, -1, -1), (-1, -2, -1)]:
        assert_full_matrix_walk(banded, query, target, *scores)
