"""Pair calls of Levenshtein, Indel and Hamming against the PyPI Levenshtein and rapidfuzz
packages: call overhead on short strings and throughput on 20,000-symbol strings."""

import random
import sys
import pathlib

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import optional_import, report  # noqa: E402

from tarnwick import _avx2 as native  # noqa: E402

lev_pkg = optional_import("Levenshtein")
rf = optional_import("rapidfuzz.distance")


def peer(module, path):
    """A peer function by dotted attribute path, or None when the package is missing."""
    if module is None:
        return None
    obj = module
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def rows(label_fns, a, b):
    return {label: (None if fn is None else (lambda fn=fn: fn(a, b))) for label, fn in label_fns}


def random_text(rng, n, alphabet):
    return "".join(rng.choice(alphabet) for _ in range(n))


def main():
    rng = random.Random(7)
    short = [("bytes", b"kitten", b"sitting"), ("str", "kitten", "sitting"),
             ("wide str", "kitt\u00e9n\u010d", "sitt\u00e9ng\u010d")]
    long_a = random_text(rng, 20000, "abcdefghij")
    long_b = random_text(rng, 20000, "abcdefghij")
    long = [("bytes", long_a.encode(), long_b.encode()), ("str", long_a, long_b),
            ("wide str", long_a + "\u010d", long_b + "\u010d")]

    metrics = {
        "levenshtein": [
            ("tarnwick", native.levenshtein_score),
            ("Levenshtein", peer(lev_pkg, "distance")),
            ("rapidfuzz", peer(rf, "Levenshtein.distance")),
        ],
        "indel": [
            ("tarnwick", native.indel_score),
            ("rapidfuzz", peer(rf, "Indel.distance")),
        ],
        "hamming": [
            ("tarnwick", native.hamming_score),
            ("Levenshtein", peer(lev_pkg, "hamming")),
            ("rapidfuzz", peer(rf, "Hamming.distance")),
        ],
    }
    for metric, fns in metrics.items():
        for size, cases in (("short", short), ("20,000 symbols", long)):
            for kind, a, b in cases:
                if metric == "hamming":
                    b = b[: len(a)] if len(b) >= len(a) else b + a[len(b):]
                report(f"{metric} pair, {size}, {kind}", rows(fns, a, b), "tarnwick")


if __name__ == "__main__":
    main()
