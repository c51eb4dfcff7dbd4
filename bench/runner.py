"""Small timing harness shared by the benchmarks: best-of-N wall time and ratio tables."""

import time

PROTEIN = "ARNDCQEGHILKMFPSTWYV"


def best_time(fn, *, repeat=5, min_time=0.2):
    """Best per-call time of fn() in seconds, each sample running at least min_time."""
    calls = 1
    while True:
        start = time.perf_counter()
        for _ in range(calls):
            fn()
        elapsed = time.perf_counter() - start
        if elapsed >= min_time or calls >= 1 << 24:
            break
        calls *= 2
    best = elapsed / calls
    for _ in range(repeat - 1):
        start = time.perf_counter()
        for _ in range(calls):
            fn()
        best = min(best, (time.perf_counter() - start) / calls)
    return best


def report(title, rows, baseline):
    """Print one table: each row's time and its speed relative to the baseline row.

    rows maps a label to a zero-argument callable or to None (peer not installed).
    A ratio above 1 means the row is faster than the baseline.
    """
    print(f"\n{title}")
    times = {label: best_time(fn) for label, fn in rows.items() if fn is not None}
    base = times[baseline]
    width = max(len(label) for label in rows)
    for label in rows:
        if label not in times:
            print(f"  {label:<{width}}  (not installed)")
            continue
        t = times[label]
        print(f"  {label:<{width}}  {t * 1e6:12.2f} us   x{base / t:7.2f} vs {baseline}")
    return times


def optional_import(name):
    try:
        return __import__(name, fromlist=["_"])
    except ImportError:
        return None


def protein_workload(rng):
    """The many-target workload drawn from rng: one 400-residue query, 1,500 targets of 100 to
    800 residues over 20 letters; returns (query, targets, cells)."""
    query = "".join(rng.choice(PROTEIN) for _ in range(400))
    targets = ["".join(rng.choice(PROTEIN) for _ in range(rng.randint(100, 800)))
               for _ in range(1500)]
    return query, targets, len(query) * sum(len(t) for t in targets)
