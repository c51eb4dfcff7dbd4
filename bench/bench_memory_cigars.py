"""Memory and time of the memory-bounded local and affine CIGARs on related DNA (10 % edits),
match 2, mismatch -1: smith_waterman_trade_cigar with gap -1, the two checkpointed affine
CIGARs with gap open -3 and extend -1. Each measurement runs in a fresh interpreter, which
reports its peak resident size and the call's best wall time; at 10 kb each CIGAR is timed
against the full-matrix CIGAR of the same call (and the full-matrix path)."""

import json
import pathlib
import subprocess
import sys
import textwrap

MODULE = "tarnwick._avx10_256"
AFFINE = dict(gap_open_score=-3, gap_extend_score=-1)

CHILD = textwrap.dedent("""
    import importlib, json, resource, sys, time

    function, length, repeat, kwargs = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \\
        json.loads(sys.argv[4])
    sys.path.insert(0, HERE)
    from bench_alignment_paths import related_pair
    query, target = (s.encode() for s in related_pair(length))
    call = getattr(importlib.import_module(MODULE), function)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        out = call(query, target, match_score=2, mismatch_score=-1, **kwargs)
        best = min(best, time.perf_counter() - start)
        del out
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"seconds": best, "peak_kib": after, "peak_rise_kib": after - before}))
""").replace("MODULE", repr(MODULE)).replace("HERE", repr(str(pathlib.Path(__file__).parent)))


def measure(function, length, repeat, **kwargs):
    out = subprocess.run([sys.executable, "-c", CHILD, function, str(length), str(repeat),
                          json.dumps(kwargs)], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)


# (memory-bounded CIGAR, its gap arguments, full-matrix CIGAR, full-matrix path, long length,
# peak target in MiB)
CASES = [
    ("smith_waterman_trade_cigar", dict(gap_score=-1), "smith_waterman_cigar",
     "smith_waterman_path_info", 60000, 512),
    ("_smith_waterman_affine_checkpointed_cigar", AFFINE, "smith_waterman_cigar",
     "smith_waterman_path_info", 40000, 1024),
    ("_needleman_wunsch_affine_checkpointed_cigar", AFFINE, "needleman_wunsch_cigar",
     "needleman_wunsch_path_info", 40000, 1024),
]


def main():
    print(f"{MODULE}, related DNA pairs (10 % edits), match 2, mismatch -1")
    for bounded, gaps, cigar, path, long_length, target_mib in CASES:
        print(f"\n{bounded} {gaps}")
        rows = {name: measure(name, 10000, 3, **gaps) for name in (bounded, cigar, path)}
        for name, r in rows.items():
            print(f"  10 kb {name:<44} {r['seconds']:7.3f} s   peak {r['peak_kib'] / 1024:7.1f} MiB")
        ratio = rows[bounded]["seconds"] / rows[cigar]["seconds"]
        print(f"  time ratio to {cigar}: {ratio:.2f} (target <= 3); to {path}: "
              f"{rows[bounded]['seconds'] / rows[path]['seconds']:.2f}")
        big = measure(bounded, long_length, 1, **gaps)
        print(f"  {long_length // 1000} kb {big['seconds']:8.2f} s   peak {big['peak_kib'] / 1024:7.1f} "
              f"MiB (target <= {target_mib} MiB), rise over the call "
              f"{big['peak_rise_kib'] / 1024:7.1f} MiB")


if __name__ == "__main__":
    main()
