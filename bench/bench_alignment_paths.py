"""Memory and time of the global linear CIGAR on long DNA pairs against parasail's
nw_trace_striped_16: each measurement runs in a fresh interpreter, which reports the rise of
its peak resident size over the call and the call's best wall time. The module to measure is
the first argument (tarnwick._avx2 by default)."""

import json
import subprocess
import sys
import textwrap

MODULE = sys.argv[1] if len(sys.argv) > 1 else "tarnwick._avx2"

CHILD = textwrap.dedent("""
    import json, random, resource, sys, time

    which, length, repeat = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(length)
    a = [rng.choice("ACGT") for _ in range(length)]
    b = list(a)
    for _ in range(length // 10):  # 10 % edits: substitutions, deletions, insertions
        k = rng.randrange(len(b))
        kind = rng.randrange(3)
        if kind == 0:
            b[k] = rng.choice("ACGT")
        elif kind == 1:
            del b[k]
        else:
            b.insert(k, rng.choice("ACGT"))
    a, b = "".join(a), "".join(b)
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
""").replace("MODULE", repr(MODULE))


def measure(which, length, repeat):
    out = subprocess.run([sys.executable, "-c", CHILD, which, str(length), str(repeat)],
                         capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


def main():
    print(f"needleman_wunsch_cigar of {MODULE}, related DNA pairs (10 % edits), "
          "match 2, mismatch -1, gap -1")
    rows = {}
    for which in ("tarnwick", "parasail"):
        rows[which] = measure(which, 12000, 3)
        r = rows[which]
        print(f"  12 kb {which:<9} {r['seconds']:8.3f} s   peak rise {r['peak_rise_kib'] / 1024:8.1f}"
              f" MiB   peak {r['peak_kib'] / 1024:8.1f} MiB")
    t, p = rows["tarnwick"], rows["parasail"]
    print(f"  time ratio tarnwick / parasail {t['seconds'] / p['seconds']:.2f} (target <= 1.5); "
          f"peak rise ratio {t['peak_rise_kib'] / max(p['peak_rise_kib'], 1):.4f} (target <= 0.25)")
    big = measure("tarnwick", 60000, 1)
    print(f"  60 kb tarnwick  {big['seconds']:8.3f} s   peak {big['peak_kib'] / 1024:8.1f} MiB "
          "(target < 2048 MiB)")


if __name__ == "__main__":
    main()
