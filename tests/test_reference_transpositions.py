"""The plain references for the transposition metrics and Jaro hold the known values."""

import itertools
import math

import pytest

from reference import (
    damerau_levenshtein,
    damerau_levenshtein_normalized,
    jaro,
    jaro_winkler,
    true_damerau_levenshtein,
    true_damerau_levenshtein_normalized,
)


@pytest.mark.parametrize(
    "a, b, restricted, unrestricted",
    [
        (b"ab", b"ba", 1, 1),
        (b"ca", b"abc", 3, 2),
        (b"", b"abc", 3, 3),
        (b"abc", b"", 3, 3),
        ("a cat", "an act", 2, 2),
        ([1, 2, 3], [2, 1.0, 3], 1, 1),
    ],
)
def test_damerau_levenshtein_values(a, b, restricted, unrestricted):
    assert damerau_levenshtein(a, b) == restricted
    assert true_damerau_levenshtein(a, b) == unrestricted


def test_true_damerau_levenshtein_is_shortest_edit_sequence():
    # Breadth-first search over all strings reachable by the four edits; the true distance is
    # the metric the search computes (the restricted form may exceed it, never fall below).
    alphabet = "ab"

    def neighbours(s):
        for i in range(len(s) + 1):
            for c in alphabet:
                yield s[:i] + c + s[i:]
        for i in range(len(s)):
            yield s[:i] + s[i + 1 :]
            for c in alphabet:
                yield s[:i] + c + s[i + 1 :]
        for i in range(len(s) - 1):
            yield s[:i] + s[i + 1] + s[i] + s[i + 2 :]

    words = ["".join(p) for n in range(5) for p in itertools.product(alphabet, repeat=n)]
    for a in words:
        frontier, seen, depth = {a}, {a: 0}, 0
        while frontier and depth < 5:
            depth += 1
            frontier = {t for s in frontier for t in neighbours(s) if len(t) <= 6 and t not in seen}
            seen.update(dict.fromkeys(frontier, depth))
        for b in words:
            assert true_damerau_levenshtein(a, b) == seen[b]
            assert damerau_levenshtein(a, b) >= seen[b]


def test_normalized_values():
    assert damerau_levenshtein_normalized(b"", b"") == 1.0
    assert damerau_levenshtein_normalized(b"ab", b"ba") == 0.5
    assert true_damerau_levenshtein_normalized(b"abc", b"") == 0.0
    assert true_damerau_levenshtein_normalized(b"ca", b"abc") == pytest.approx(1 - 2 / 3)


def test_jaro_values():
    assert jaro(b"", b"") == 1.0
    assert jaro(b"", b"a") == 0.0
    assert jaro(b"MARTHA", b"MARHTA") == pytest.approx(17 / 18)
    assert jaro(b"ab", b"ba") == 0.0
    assert jaro("DIXON", "DICKSONX") == pytest.approx((4 / 5 + 4 / 8 + 1) / 3)


def test_jaro_winkler_values():
    assert jaro_winkler(b"MARTHA", b"MARHTA") == pytest.approx(17 / 18 + 0.3 / 18)
    assert jaro_winkler(b"abcd", b"abce", prefix_weight=0.5) == pytest.approx(13 / 12)
    assert jaro_winkler(b"MARTHA", b"MARHTA", prefix_cap=0) == jaro(b"MARTHA", b"MARHTA")
    assert jaro_winkler(b"MARTHA", b"MARHTA", prefix_threshold=1.5) == jaro(b"MARTHA", b"MARHTA")
    assert jaro_winkler(b"", b"abc") == 0.0
    assert math.isnan(jaro_winkler(b"MARTHA", b"MARHTA", prefix_weight=math.nan))
