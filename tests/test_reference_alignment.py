"""The alignment references against known answers, so the native tests rest on a checked
model of the scores."""

import pytest

from reference import needleman_wunsch, smith_waterman


@pytest.mark.parametrize("call, expected", [
    (lambda: smith_waterman(b"AC", b"AC", gap_open=-20, gap_extend=-10), 4),
    (lambda: smith_waterman(b"A", b"BBBB", 3, 1, -1), 1),
    (lambda: [smith_waterman(b"ACGT", t) for t in [b"ACGT", b"", b"TTTT", b"AGT"]], [8, 0, 2, 5]),
    # Every pair scores 3 and every gap symbol 1, from the border too.
    (lambda: smith_waterman(b"AAAA", b"BBBBBB", 3, 3, 1), 14),
    (lambda: smith_waterman(b"A", b"B", 2, -1, 1), 1),
    (lambda: smith_waterman("ab", ["a", "b"]), 4),
    (lambda: needleman_wunsch(b"", b"ABC", gap_open=-5, gap_extend=-2), -9),
    (lambda: needleman_wunsch(b"AB", b"", gap_open=-5, gap_extend=-2), -7),
    (lambda: needleman_wunsch(b"", b""), 0),
    (lambda: needleman_wunsch(b"ACGT", b"AGT", gap_open=-3, gap_extend=-1), 3),
    (lambda: needleman_wunsch(b"B" * 39 + b"A", b"A"), -37),
    (lambda: needleman_wunsch(b"A" * 20, b"A", gap_open=-3, gap_extend=-1), -19),
    # An extension dearer than an opening: the three deletions are three openings.
    (lambda: needleman_wunsch(b"AAAA", b"A", gap_open=-1, gap_extend=-3), -1),
    (lambda: needleman_wunsch(b"A", b"B", 1, -3, 1), 2),
])
def test_reference_known_answers(call, expected):
    assert call() == expected


def test_reference_refuses_bytes_against_str():
    with pytest.raises(TypeError):
        smith_waterman(b"a", "a")


# The NumPy references of the memory-bounded CIGARs against the plain ones they stand for.
from hypothesis import given, settings  # noqa: E402
from hypothesis import strategies as st  # noqa: E402

from reference import (  # noqa: E402
    affine_traceback,
    affine_traceback_rows,
    cigar_text,
    linear_space_operations,
    linear_traceback,
    rescore,
    trade_cigar_alignment,
)

small = st.binary(max_size=14).map(lambda b: bytes(x % 3 + 65 for x in b))


@settings(max_examples=300)
@given(query=small, target=small, match=st.integers(1, 3), mismatch=st.integers(-3, 1),
       gaps=st.sampled_from([(-3, -1), (-1, -3), (-2, 1), (1, -2), (-1, -1), (0, 0), (2, 2)]),
       local=st.booleans())
def test_row_built_directions_walk_like_the_plain_matrix(query, target, match, mismatch, gaps,
                                                         local):
    assert affine_traceback_rows(query, target, match, mismatch, *gaps, local) == \
        affine_traceback(query, target, match, mismatch, *gaps, local)


@settings(max_examples=200)
@given(query=small, target=small, match=st.integers(1, 3), mismatch=st.integers(-3, 1),
       gap=st.integers(-2, 0))
def test_trade_reference_is_an_optimal_local_alignment_with_the_shortest_start(
        query, target, match, mismatch, gap):
    query, target = query[:9], target[:9]
    score, qs, qe, ts, te, ops = trade_cigar_alignment(query, target, match, mismatch, gap)
    full = linear_traceback(query, target, match, mismatch, gap)
    # Same optimum and end cell as the full matrix.
    assert (score, qe, te) == (full[0], full[2], full[4])
    assert rescore(query, target, ops, match, mismatch, gap, gap, qs, ts) == (score, qe, te)
    if score == 0:
        return
    # The first rectangle ending at the end cell, fewest query then target symbols, whose
    # global score reaches the optimum.
    shortest = next((ql, tl) for ql in range(1, qe + 1) for tl in range(1, te + 1)
                    if linear_traceback(query[qe - ql:qe], target[te - tl:te], match, mismatch,
                                        gap, local=False)[0] == score)
    assert shortest == (qe - qs, te - ts)


def test_linear_space_reference_splits_at_the_smallest_best_column():
    import numpy as np

    a, b = np.zeros(4096, dtype=np.int64), np.zeros(4097, dtype=np.int64)
    assert cigar_text(linear_space_operations(a, b, 2, -1, -1)) == "4064=1I32="
    assert cigar_text(linear_space_operations(b, a, 2, -1, -1)) == "1D4096="
