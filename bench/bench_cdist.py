"""All-pairs scoring with cdist against rapidfuzz.process.cdist with the same worker count: 1,500
x 4,000 words of 3-12 letters and 10,000 x 10,000 names of 5-30 letters, with Levenshtein,
Indel and Jaro-Winkler, on one worker and on every core, and the gain of a second worker on 2,000
x 4,000 words (one worker's time over two workers', beside rapidfuzz's own). rapidfuzz is asked for the result dtype
tarnwick returns (int64 distances, float64 similarities), so both write equal matrices; the two
are timed alternately, best of several rounds, and the ratio is tarnwick's time over
rapidfuzz's (below 1: tarnwick is faster). Pin the run (taskset) on a shared machine."""

import gc
import os
import pathlib
import random
import string
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import optional_import  # noqa: E402

from tarnwick import _avx2 as native  # noqa: E402

rf_process = optional_import("rapidfuzz.process")
rf_distance = optional_import("rapidfuzz.distance")

CORES = len(os.sched_getaffinity(0))
# Ratio each scorer must reach (tarnwick time / rapidfuzz time).
TARGETS = {0: 0.6, 8: 0.6, 7: 0.9}
# One worker's time over two workers' that the Levenshtein words matrix must reach.
TWO_WORKER_GAIN = 1.8


def words(rng, count, low, high):
    return ["".join(rng.choice(string.ascii_lowercase) for _ in range(rng.randint(low, high)))
            for _ in range(count)]


def names(rng, count):
    return [w.capitalize() for w in words(rng, count, 5, 30)]


def timed_once(fn):
    gc.collect()
    start = time.perf_counter()
    result = fn()
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def compare(fns, rounds):
    """Best time of each callable over `rounds` rounds that run them alternately."""
    best = [float("inf")] * len(fns)
    for _ in range(rounds):
        for i, fn in enumerate(fns):
            best[i] = min(best[i], timed_once(fn))
    return best


def bench_workload(title, queries, targets, rounds):
    print(f"\n{title}: {len(queries)} x {len(targets)}")
    peers = {} if rf_distance is None else {
        0: rf_distance.Levenshtein.distance,
        8: rf_distance.Indel.distance,
        7: rf_distance.JaroWinkler.similarity,
    }
    print(f"  {'scorer':<14}{'workers':>8}{'tarnwick':>12}{'rapidfuzz':>12}{'ratio':>8}"
          f"{'target':>8}")
    for name, scorer_id, dtype in (("Levenshtein", 0, np.int64), ("Indel", 8, np.int64),
                                   ("Jaro-Winkler", 7, np.float64)):
        peer = peers.get(scorer_id)
        if peer is not None:
            # Same values, checked on a corner of the matrix.
            ours = native.cdist(queries[:50], targets, scorer=scorer_id)
            theirs = rf_process.cdist(queries[:50], targets, scorer=peer, dtype=dtype)
            assert np.array_equal(ours, theirs), name
        for workers in sorted({1, CORES}):
            fns = [lambda w=workers: native.cdist(queries, targets, scorer=scorer_id,
                                                  cpu_count=w)]
            if peer is not None:
                fns.append(lambda w=workers: rf_process.cdist(queries, targets, scorer=peer,
                                                              workers=w, dtype=dtype))
            times = compare(fns, rounds)
            ours = times[0] * 1e3
            if peer is None:
                print(f"  {name:<14}{workers:>8}{ours:>10.1f}ms{'(absent)':>12}")
                continue
            theirs = times[1] * 1e3
            print(f"  {name:<14}{workers:>8}{ours:>10.1f}ms{theirs:>10.1f}ms"
                  f"{ours / theirs:>8.2f}{TARGETS[scorer_id]:>8.2f}")
    # What the matrix alone costs: empty queries leave the kernels nothing to do, so this is
    # the first touch (the system zeroing each fresh page) and one store of every cell.
    empty = [""] * len(queries)
    for workers in sorted({1, CORES}):
        floor = compare([lambda w=workers: native.cdist(empty, targets, scorer=0,
                                                        cpu_count=w)], rounds)[0]
        print(f"  {'matrix only':<14}{workers:>8}{floor * 1e3:>10.1f}ms")


def bench_two_workers(queries, targets, rounds):
    """One worker's time over two workers', Levenshtein, for both libraries."""
    print(f"\ntwo workers, words of 3-12 letters: {len(queries)} x {len(targets)}, Levenshtein")
    fns = [lambda w=w: native.cdist(queries, targets, scorer=0, cpu_count=w) for w in (1, 2)]
    if rf_distance is not None:
        peer = rf_distance.Levenshtein.distance
        fns += [lambda w=w: rf_process.cdist(queries, targets, scorer=peer, workers=w,
                                             dtype=np.int64) for w in (1, 2)]
    times = compare(fns, rounds)
    print(f"  {'library':<12}{'1 worker':>10}{'2 workers':>11}{'1 / 2':>8}{'target':>8}")
    for name, pair in (("tarnwick", times[0:2]), ("rapidfuzz", times[2:4])):
        if len(pair) < 2:
            print(f"  {name:<12}{'(absent)':>10}")
            continue
        one, two = pair
        target = f"{TWO_WORKER_GAIN:>8.2f}" if name == "tarnwick" else ""
        print(f"  {name:<12}{one * 1e3:>8.1f}ms{two * 1e3:>9.1f}ms{one / two:>8.2f}{target}")


def main():
    rng = random.Random(2000)
    bench_two_workers(words(rng, 2000, 3, 12), words(rng, 4000, 3, 12), rounds=9)
    rng = random.Random(1500)
    bench_workload("words of 3-12 letters", words(rng, 1500, 3, 12), words(rng, 4000, 3, 12),
                   rounds=7)
    rng = random.Random(10000)
    bench_workload("names of 5-30 letters", names(rng, 10000), names(rng, 10000), rounds=5)


if __name__ == "__main__":
    main()
