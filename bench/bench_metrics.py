"""Pair calls against the PyPI rapidfuzz and Levenshtein packages: call overhead on short
strings, levenshtein_score and indel_score on 20,000-symbol sequences (random, and differing
in 1 % of positions), restricted Damerau-Levenshtein, Jaro and Jaro-Winkler on 10^5-symbol
inputs, and the memory peak of true Damerau-Levenshtein on 20,000 x 20,000 symbols. Ratios are
tarnwick's time over the peer's (below 1: tarnwick is faster), timed alternately in one run;
pin the run (taskset) on a shared machine."""

import pathlib
import random
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import optional_import  # noqa: E402

from tarnwick import _avx2, _avx10_256, _cpu  # noqa: E402

lev_pkg = optional_import("Levenshtein")
rf = optional_import("rapidfuzz.distance")

MODULES = [("_avx2", _avx2)]
if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
    MODULES.append(("_avx10_256", _avx10_256))


def best_alternating(fns, min_time, rounds):
    """Best per-call time of each callable, the callables timed in turn in every round."""
    counts = []
    for fn in fns:
        calls = 1
        while True:
            start = time.perf_counter()
            for _ in range(calls):
                fn()
            if time.perf_counter() - start >= min_time or calls >= 1 << 20:
                break
            calls *= 2
        counts.append(calls)
    best = [float("inf")] * len(fns)
    for _ in range(rounds):
        for i, fn in enumerate(fns):
            start = time.perf_counter()
            for _ in range(counts[i]):
                fn()
            best[i] = min(best[i], (time.perf_counter() - start) / counts[i])
    return best


def row(title, ours, peers, target=None, min_time=0.2, rounds=5, unit="us"):
    """One line per peer: our time (each module), the peer's and the ratio."""
    peers = [(name, fn) for name, fn in peers if fn is not None]
    fns = [fn for _, fn in ours] + [fn for _, fn in peers]
    times = best_alternating(fns, min_time, rounds)
    scale = 1e6 if unit == "us" else 1e3
    ours_t, peer_t = times[: len(ours)], times[len(ours):]
    print(f"\n{title}")
    for (name, _), t in zip(ours, ours_t):
        print(f"  tarnwick {name:<12} {t * scale:12.2f} {unit}")
    for (name, _), t in zip(peers, peer_t):
        ratios = "  ".join(f"{o / t:5.2f}" for o in ours_t)
        goal = f"  (target {target})" if target is not None else ""
        print(f"  {name:<21} {t * scale:12.2f} {unit}   ratio {ratios}{goal}")


def peer(module, path):
    if module is None:
        return None
    obj = module
    for part in path.split("."):
        obj = getattr(obj, part)
    return obj


def text(rng, n, alphabet):
    return "".join(rng.choice(alphabet) for _ in range(n))


def differing(rng, s, fraction, alphabet):
    out = list(s)
    for i in rng.sample(range(len(out)), int(len(out) * fraction)):
        out[i] = rng.choice(alphabet.replace(out[i], ""))
    return "".join(out)


def calls(name, a, b, **kwargs):
    return [(label, lambda f=getattr(m, name): f(a, b, **kwargs)) for label, m in MODULES]


def true_dl_peak():
    """Peak resident memory (VmHWM) of one 20,000 x 20,000 true Damerau-Levenshtein, in a
    fresh process so that nothing else counts, and of the same process before the call."""
    code = ("import random; from tarnwick import _avx2 as m; r = random.Random(2); "
            "a = ''.join(r.choice('abcdefghij') for _ in range(20000)); "
            "b = ''.join(r.choice('abcdefghij') for _ in range(20000)); "
            "hwm = lambda: int([l for l in open('/proc/self/status') "
            "if l.startswith('VmHWM')][0].split()[1]); "
            "base = hwm(); m.true_damerau_levenshtein_score(a, b); print(base, hwm())")
    base, peak = map(int, subprocess.check_output([sys.executable, "-c", code]).split())
    return base / 1024, peak / 1024


def main():
    rng = random.Random(7)
    lev = [("Levenshtein", peer(lev_pkg, "distance")),
           ("rapidfuzz", peer(rf, "Levenshtein.distance"))]
    for kind, a, b in [("bytes", b"kitten", b"sitting"), ("str", "kitten", "sitting"),
                       ("wide str", "kitt\u00e9n\u010d", "sitt\u00e9ng\u010d")]:
        row(f"levenshtein_score, short {kind}", calls("levenshtein_score", a, b),
            [(n, f and (lambda f=f: f(a, b))) for n, f in lev])
    for name, peer_path in [("indel_score", "Indel.distance"),
                            ("damerau_levenshtein_score", "OSA.distance"),
                            ("jaro_winkler_similarity", "JaroWinkler.similarity")]:
        f = peer(rf, peer_path)
        row(f"{name}, short str", calls(name, "kitten", "sitting"),
            [("rapidfuzz", f and (lambda f=f: f("kitten", "sitting")))])

    alphabet = "abcdefghij"
    a = text(rng, 20000, alphabet)
    for label, b, target in [("random", text(rng, 20000, alphabet), 0.7),
                             ("1 % of positions differ", differing(rng, a, 0.01, alphabet), 0.5)]:
        row(f"levenshtein_score, 20,000 symbols, {label}", calls("levenshtein_score", a, b),
            [(n, f and (lambda f=f: f(a, b))) for n, f in lev], target, unit="ms")
        f = peer(rf, "Indel.distance")
        row(f"indel_score, 20,000 symbols, {label}", calls("indel_score", a, b),
            [("rapidfuzz", f and (lambda f=f: f(a, b)))], unit="ms")

    letters = "abcdefghijklmnopqrstuvwxyz"
    a, b = text(rng, 100_000, letters), text(rng, 100_000, letters)
    for name, peer_path in [("damerau_levenshtein_score", "OSA.distance"),
                            ("jaro_similarity", "Jaro.similarity"),
                            ("jaro_winkler_similarity", "JaroWinkler.similarity")]:
        f = peer(rf, peer_path)
        row(f"{name}, 10^5 random symbols", calls(name, a, b),
            [("rapidfuzz", f and (lambda f=f: f(a, b)))], 2.0, min_time=0.05, rounds=2,
            unit="ms")

    base, peak = true_dl_peak()
    print(f"\ntrue_damerau_levenshtein_score, 20,000 x 20,000 symbols: peak resident memory "
          f"{peak:.1f} MB ({peak - base:.1f} MB above the interpreter's; target below 200 MB)")


if __name__ == "__main__":
    main()
