"""Call-to-call spread of cdist: the same all-pairs call (1,600 x 4,000 words of 3-12 letters,
Levenshtein) repeated 150 times with 1 and 8 workers, beside rapidfuzz.process.cdist with the
same worker count and dtype. Prints each library's median and slowest call, the count of calls
over twice its median, and tarnwick's median over rapidfuzz's (below 1: tarnwick is faster). A
call that waits on the kernel (page faults, memory the host must hand back to a virtual machine,
thread start) shows up as a slow call here, not in a best-of-N time. One untimed call per
library and worker count comes first (it checks that both give the same matrix), so the
process's own first touches of fresh memory are not counted. Pin the run (taskset) and keep the
machine otherwise idle: eight workers on a busy eight-core machine measure the neighbours."""

import gc
import pathlib
import random
import statistics
import string
import sys
import time

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import optional_import  # noqa: E402

from tarnwick import _avx2 as native  # noqa: E402

rf_process = optional_import("rapidfuzz.process")
rf_distance = optional_import("rapidfuzz.distance")

CALLS = 150


def words(rng, count, low, high):
    return ["".join(rng.choice(string.ascii_lowercase) for _ in range(rng.randint(low, high)))
            for _ in range(count)]


def spread(fn, calls):
    """Per-call times in seconds of `calls` calls, each result dropped before the next."""
    gc.collect()
    gc.disable()
    try:
        times = []
        for _ in range(calls):
            start = time.perf_counter()
            result = fn()
            times.append(time.perf_counter() - start)
            del result
        return times
    finally:
        gc.enable()


def summary(times):
    median = statistics.median(times)
    return median, max(times), sum(t > 2 * median for t in times)


def main():
    rng = random.Random(1600)
    queries, targets = words(rng, 1600, 3, 12), words(rng, 4000, 3, 12)
    print(f"cdist call spread: {len(queries)} x {len(targets)} words, Levenshtein, "
          f"{CALLS} calls")
    print(f"  {'library':<10}{'workers':>8}{'median':>10}{'slowest':>10}{'over 2x':>9}"
          f"{'ratio':>8}")
    peer = None if rf_distance is None else rf_distance.Levenshtein.distance
    for workers in (1, 8):
        first = native.cdist(queries, targets, scorer=0, cpu_count=workers)
        if peer is not None:
            theirs = rf_process.cdist(queries, targets, scorer=peer, workers=workers,
                                      dtype=np.int64)
            assert np.array_equal(first, theirs)
        del first
        ours = summary(spread(lambda: native.cdist(queries, targets, scorer=0,
                                                   cpu_count=workers), CALLS))
        theirs = None
        if peer is not None:
            theirs = summary(spread(lambda: rf_process.cdist(queries, targets, scorer=peer,
                                                             workers=workers,
                                                             dtype=np.int64), CALLS))
        for name, row in (("tarnwick", ours), ("rapidfuzz", theirs)):
            if row is None:
                print(f"  {name:<10}{workers:>8}{'(absent)':>10}")
                continue
            median, slowest, over = row
            ratio = f"{ours[0] / theirs[0]:>8.2f}" if name == "tarnwick" and theirs else ""
            print(f"  {name:<10}{workers:>8}{median * 1e3:>8.1f}ms{slowest * 1e3:>8.1f}ms"
                  f"{over:>9}{ratio}")


if __name__ == "__main__":
    main()
