"""Affine CIGARs of 20 kb DNA pairs (match 2, mismatch -1, gap open -3, extend -1), related (10 %
edits, the banded attempt holds) and unrelated (the full matrix runs), in each module: _avx2
and _avx10_256 score the pair on their striped affine kernels before the CIGAR engine runs,
_swar lets the engine score it itself. Times are the best of a few calls; ratios are against
_avx2."""

import importlib
import pathlib
import random
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bench_alignment_paths import related_pair  # noqa: E402

LENGTH = 20000
SCORES = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1)


def best_of(call, repeat):
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    from tarnwick import _cpu

    rng = random.Random(7)
    pairs = {"related": tuple(s.encode() for s in related_pair(LENGTH, seed=20)),
             "unrelated": tuple(bytes(rng.choice(b"ACGT") for _ in range(LENGTH))
                                for _ in range(2))}
    modules = [("_avx2", _cpu.BackendKind.X86_AVX2),
               ("_avx10_256", _cpu.BackendKind.X86_AVX10_256), ("_swar", _cpu.BackendKind.SWAR)]
    print(f"affine CIGARs of {LENGTH // 1000} kb DNA pairs, best of 3 (_swar: 1)")
    for (kind_of_pair, (query, target)), function in [
            (p, f) for p in pairs.items()
            for f in ("smith_waterman_cigar", "needleman_wunsch_cigar")]:
        label = f"{function} {kind_of_pair}"
        times, texts = {}, {}
        for name, kind in modules:
            if not _cpu.backend_is_available(kind):
                print(f"  {label:<34} {name:<11} (processor cannot run it)")
                continue
            call = getattr(importlib.import_module("tarnwick." + name), function)
            texts[name] = call(query, target, **SCORES)
            times[name] = best_of(lambda: call(query, target, **SCORES),
                                  1 if name == "_swar" else 3)
        base = times.get("_avx2")
        for name, seconds in times.items():
            ratio = f"  x{seconds / base:5.2f} of _avx2" if base else ""
            print(f"  {label:<34} {name:<11} {seconds:8.3f} s{ratio}")
        assert len(set(texts.values())) == 1, "modules disagree on the CIGAR"


if __name__ == "__main__":
    main()
