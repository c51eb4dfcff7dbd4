"""Memory and time of the global linear CIGAR on related DNA pairs (10 % edits) against the
peers. First memory: each measurement runs in a fresh interpreter, which reports the rise of
its peak resident size over the call and the call's best wall time. Then the time ratios,
every pair timed side by side in this interpreter (calls alternate, best of several): match 2,
mismatch -1, gap -1 at 12 kb and 2 kb against parasail's nw_trace_striped_16 with its CIGAR,
and unit costs (0, -1, -1) at 12 kb against edlib's global path. The module to measure is the
first argument (tarnwick._avx2 by default)."""

import importlib
import json
import pathlib
import random
import subprocess
import sys
import textwrap
import time

MODULE = sys.argv[1] if len(sys.argv) > 1 else "tarnwick._avx2"

CHILD = textwrap.dedent("""
    import json, resource, sys, time

    which, length, repeat = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    sys.path.insert(0, HERE)
    from bench_alignment_paths import related_pair
    a, b = related_pair(length)
    if which == "tarnwick":
        import importlib
        module = importlib.import_module(MODULE)
        qa, qb = a.encode(), b.encode()
        call = lambda: module.needleman_wunsch_cigar(qa, qb, match_score=2, mismatch_score=-1,
                                                     gap_score=-1)
    else:
        import parasail
        matrix = parasail.matrix_create("ACGT", 2, -1)
        # parasail charges open for a gap's first symbol and extend for each further one.
        call = lambda: parasail.nw_trace_striped_16(a, b, 1, 1, matrix).get_cigar().decode
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        out = call()
        best = min(best, time.perf_counter() - start)
        del out
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": best, "peak_rise_kib": after - before, "peak_kib": after}))
""").replace("MODULE", repr(MODULE)).replace("HERE", repr(str(pathlib.Path(__file__).parent)))


def measure(which, length, repeat):
    out = subprocess.run([sys.executable, "-c", CHILD, which, str(length), str(repeat)],
                         capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def related_pair(length, seed=None):
    """A random DNA sequence and a copy with length // 10 edits: substitutions, deletions,
    insertions; the generator is seeded with `seed`, else with the length."""
    rng = random.Random(length if seed is None else seed)
    a = [rng.choice("ACGT") for _ in range(length)]
    b = list(a)
    for _ in range(length // 10):
        k = rng.randrange(len(b))
        kind = rng.randrange(3)
        if kind == 0:
            b[k] = rng.choice("ACGT")
        elif kind == 1:
            del b[k]
        else:
            b.insert(k, rng.choice("ACGT"))
    return "".join(a), "".join(b)


def side_by_side(ours, theirs, repeat):
    """Best wall times of two calls, alternating so that both see the same machine state."""
    best = [float("inf"), float("inf")]
    for _ in range(repeat):
        for k, call in enumerate((ours, theirs)):
            start = time.perf_counter()
            call()
            best[k] = min(best[k], time.perf_counter() - start)
    return best


def peer_rows():
    import edlib
    import parasail

    module = importlib.import_module(MODULE)
    matrix = parasail.matrix_create("ACGT", 2, -1)
    print(f"needleman_wunsch_cigar of {MODULE} against the peers, related DNA (10 % edits)")
    rows = []
    for length, goal in ((12000, 0.5), (2000, 0.6)):
        a, b = related_pair(length)
        qa, qb = a.encode(), b.encode()
        rows.append((f"{length // 1000} kb, 2/-1/-1, vs parasail nw_trace_striped_16 + CIGAR",
                     lambda qa=qa, qb=qb: module.needleman_wunsch_cigar(
                         qa, qb, match_score=2, mismatch_score=-1, gap_score=-1),
                     lambda a=a, b=b: parasail.nw_trace_striped_16(a, b, 1, 1,
                                                                   matrix).get_cigar().decode,
                     goal, 20 if length < 10000 else 5))
    a12, b12 = related_pair(12000)
    q12, t12 = a12.encode(), b12.encode()
    rows.append(("12 kb, 0/-1/-1, vs edlib align(mode='NW', task='path')",
                 lambda: module.needleman_wunsch_cigar(q12, t12, match_score=0,
                                                       mismatch_score=-1, gap_score=-1),
                 lambda: edlib.align(a12, b12, mode="NW", task="path")["cigar"], 3.0, 20))
    for label, ours, theirs, goal, repeat in rows:
        t, p = side_by_side(ours, theirs, repeat)
        print(f"  {label:<58} ours {t * 1e3:8.2f} ms  peer {p * 1e3:8.2f} ms  "
              f"ratio {t / p:6.3f} (goal <= {goal})")


def main():
    # The memory children first: a child's peak resident size starts from its parent's.
    print(f"needleman_wunsch_cigar of {MODULE}, related DNA pairs (10 % edits), "
          "match 2, mismatch -1, gap -1")
    rows = {}
    for which in ("tarnwick", "parasail"):
        rows[which] = measure(which, 12000, 3)
        r = rows[which]
        print(f"  12 kb {which:<9} {r['seconds']:8.3f} s   peak rise {r['peak_rise_kib'] / 1024:8.1f}"
              f" MiB   peak {r['peak_kib'] / 1024:8.1f} MiB")
    t, p = rows["tarnwick"], rows["parasail"]
    print(f"  fresh-interpreter time ratio {t['seconds'] / p['seconds']:.2f}; "
          f"peak rise ratio {t['peak_rise_kib'] / max(p['peak_rise_kib'], 1):.4f} (target <= 0.25)")
    big = measure("tarnwick", 60000, 1)
    print(f"  60 kb tarnwick  {big['seconds']:8.3f} s   peak {big['peak_kib'] / 1024:8.1f} MiB "
          "(target < 2048 MiB)\n")
    peer_rows()


if __name__ == "__main__":
    main()
