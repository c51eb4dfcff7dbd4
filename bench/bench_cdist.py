"""All-pairs scoring with cdist: 1,500 x 4,000 short words with Levenshtein, Indel and
Jaro-Winkler against rapidfuzz.process.cdist on one worker and on every core, and the speedup
of tarnwick from one worker to two and to every core. rapidfuzz is asked for the same result
dtype as tarnwick returns (int64 distances, float64 similarities), so both write equal matrices."""

import os
import pathlib
import random
import string
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import best_time, optional_import  # noqa: E402

from tarnwick import _avx2 as native  # noqa: E402

rf_process = optional_import("rapidfuzz.process")
rf_distance = optional_import("rapidfuzz.distance")

QUERIES, TARGETS = 1500, 4000
CORES = os.cpu_count() or 1


def words(rng, count):
    return ["".join(rng.choice(string.ascii_lowercase) for _ in range(rng.randint(3, 12)))
            for _ in range(count)]


def timed(label, fn, times):
    times[label] = best_time(fn, repeat=3, min_time=0.5)
    print(f"  {label:<28} {times[label] * 1e3:10.1f} ms")


def bench_scorer(name, scorer_id, peer, dtype, queries, targets):
    print(f"\n{name} (scorer {scorer_id}), {len(queries)} x {len(targets)} words")
    times = {}
    for workers in sorted({1, 2, CORES}):
        timed(f"tarnwick cpu_count={workers}",
              lambda w=workers: native.cdist(queries, targets, scorer=scorer_id, cpu_count=w),
              times)
    if peer is not None:
        for workers in (1, -1):
            timed(f"rapidfuzz workers={workers}",
                  lambda w=workers: rf_process.cdist(queries, targets, scorer=peer, workers=w,
                                                   dtype=dtype),
                  times)
        ours = native.cdist(queries, targets, scorer=scorer_id, cpu_count=CORES)
        theirs = rf_process.cdist(queries, targets, scorer=peer, workers=-1, dtype=dtype)
        print(f"  largest difference to rapidfuzz: {np.max(np.abs(ours - theirs)):.3g}")

    one = times["tarnwick cpu_count=1"]
    print(f"  tarnwick speedup: x{one / times['tarnwick cpu_count=2']:.2f} on 2 workers, "
          f"x{one / times[f'tarnwick cpu_count={CORES}']:.2f} on {CORES}")
    if peer is not None:
        print(f"  tarnwick vs rapidfuzz, one worker: "
              f"x{times['rapidfuzz workers=1'] / one:.2f}; every core: "
              f"x{times['rapidfuzz workers=-1'] / times[f'tarnwick cpu_count={CORES}']:.2f} "
              f"(above 1: tarnwick is faster)")


def main():
    rng = random.Random(1500)
    queries = words(rng, QUERIES)
    targets = words(rng, TARGETS)
    peers = {} if rf_distance is None else {
        0: rf_distance.Levenshtein.distance,
        8: rf_distance.Indel.distance,
        7: rf_distance.JaroWinkler.similarity,
    }
    for name, scorer_id, dtype in (("Levenshtein", 0, np.int64), ("Indel", 8, np.int64),
                                   ("Jaro-Winkler", 7, np.float64)):
        bench_scorer(name, scorer_id, peers.get(scorer_id), dtype, queries, targets)


if __name__ == "__main__":
    main()
