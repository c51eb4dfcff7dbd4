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
