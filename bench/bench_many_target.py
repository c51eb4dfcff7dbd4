"""One 40-byte query against 200,000 byte targets of 8 to 60 bytes: Levenshtein and
Jaro-Winkler through the four-targets-per-vector kernels, against the per-target path of the
same module (targets given as item lists), the portable module, and rapidfuzz's cdist with one
worker."""

import pathlib
import random
import sys
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import optional_import, report  # noqa: E402

warnings.simplefilter("ignore", RuntimeWarning)  # the modules share one iterator class
from tarnwick import _avx2, _avx10_256, _swar, _cpu  # noqa: E402

process = optional_import("rapidfuzz.process")
distance = optional_import("rapidfuzz.distance")


def main():
    rng = random.Random(11)
    alphabet = b"abcdefghijklmnopqrstuvwxyz"
    query = bytes(rng.choice(alphabet) for _ in range(40))
    targets = [bytes(rng.choice(alphabet) for _ in range(rng.randint(8, 60)))
               for _ in range(200_000)]
    item_targets = [list(t) for t in targets]
    vector = [("_avx2", _avx2)]
    if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
        vector.append(("_avx10_256", _avx10_256))

    for name, scorer, peer_scorer in [
        ("levenshtein_scores", lambda m: m.levenshtein_scores,
         distance and distance.Levenshtein.distance),
        ("jaro_winkler_similarities", lambda m: m.jaro_winkler_similarities,
         distance and distance.JaroWinkler.similarity),
    ]:
        rows = {}
        for label, module in vector:
            rows[f"tarnwick {label}"] = lambda f=scorer(module): f(query, targets)
        rows["_avx2, item-list targets"] = lambda f=scorer(_avx2): f(query, item_targets)
        rows["tarnwick _swar"] = lambda f=scorer(_swar): f(query, targets)
        rows["rapidfuzz cdist, 1 worker"] = None if process is None else (
            lambda s=peer_scorer: process.cdist([query], targets, scorer=s, workers=1))
        report(f"{name}: 40-byte query x 200,000 targets of 8-60 bytes", rows,
               "tarnwick _avx2")


if __name__ == "__main__":
    main()
