"""Local affine scores on the narrowest lanes the scores need, against parasail, side by side
in one run: long random DNA pairs (16 kb and 32 kb, whose score bound asks for 32-bit lanes),
the 400-residue protein query against 1,500 targets as a prepared batch (automatic width, and
16- and 32-bit widths asked for), and the 5 kb DNA pair prepared per call at width 16. Match 2,
mismatch -1, gap open -3, extend -1 (parasail's open 3 / extend 1). A width asked for is an
upper bound: the scores may run on narrower lanes. Run pinned to one core:
taskset -c N python bench/bench_lanes.py"""

import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bench_affine import GAPS, line, parasail  # noqa: E402
from runner import PROTEIN, best_time, protein_workload  # noqa: E402
from tarnwick import _avx2, _avx10_256, _cpu  # noqa: E402


def modules():
    found = [("_avx2", _avx2)]
    if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
        found.append(("_avx10_256", _avx10_256))
    return found


def dna(rng, n):
    return "".join(rng.choice("ACGT") for _ in range(n))


def dna_pairs(rng):
    matrix = parasail.matrix_create("ACGT", 2, -1) if parasail else None
    for n in (16000, 32000):
        query, target = dna(rng, n), dna(rng, n)
        cells = n * n
        print(f"\nlocal affine pair, {n // 1000} kb x {n // 1000} kb random DNA "
              f"({cells / 1e6:.0f} M cells)")
        peer = None
        if parasail:
            peer = best_time(lambda: parasail.sw_striped_16(query, target, 3, 1, matrix).score,
                             repeat=3, min_time=0.3)
            line("parasail sw_striped_16", peer, cells)
        q, t = query.encode(), target.encode()
        for label, m in modules():
            ours = best_time(lambda: m.smith_waterman_score(q, t, **GAPS), repeat=3,
                             min_time=0.3)
            line(f"tarnwick {label} smith_waterman_score", ours, cells, peer)


def protein(rng):
    query, targets, cells = protein_workload(rng)
    qb, tb = query.encode(), [t.encode() for t in targets]
    matrix = parasail.matrix_create(PROTEIN, 2, -1) if parasail else None
    print(f"\none protein query of {len(query)} against {len(targets)} targets, prepared "
          f"({cells / 1e6:.0f} M cells)")
    for width, name, make in ((None, "sw_striped_profile_sat", "profile_create_sat"),
                              (16, "sw_striped_profile_16", "profile_create_16"),
                              (32, "sw_striped_profile_32", "profile_create_32")):
        peer = None
        if parasail:
            profile = getattr(parasail, make)(query, matrix)
            fn = getattr(parasail, name)
            peer = best_time(lambda: [fn(profile, s, 3, 1).score for s in targets], repeat=7)
            line(f"parasail {name}", peer, cells)
        prepared = _avx2._prepare_smith_waterman_affine_scores(qb, tb, width=width, **GAPS)
        ours = best_time(lambda: _avx2._smith_waterman_affine_scores_prepared(prepared),
                         repeat=7)
        line(f"tarnwick prepared batch, width={width}", ours, cells, peer)
        # one prepared object per target, as _avx10_256 (which has no batch) scores a list
        for label, m in modules():
            pairs = [m._prepare_smith_waterman_affine_score(qb, t, width=width, **GAPS)
                     for t in tb]
            evaluate = m._smith_waterman_affine_score_prepared
            line(f"tarnwick {label} prepared pairs, width={width}",
                 best_time(lambda: [evaluate(p) for p in pairs], repeat=7), cells, peer)


def short_dna_pair(rng):
    query, target = dna(rng, 5000), dna(rng, 5000)
    cells = 5000 * 5000
    print(f"\nlocal affine pair, 5 kb x 5 kb DNA, prepared per call at width 16 "
          f"({cells / 1e6:.0f} M cells)")
    peer = None
    if parasail:
        matrix = parasail.matrix_create("ACGT", 2, -1)
        peer = best_time(lambda: parasail.sw_striped_16(query, target, 3, 1, matrix).score,
                         repeat=5)
        line("parasail sw_striped_16", peer, cells)
    q, t = query.encode(), target.encode()
    for label, m in modules():
        ours = best_time(lambda: m._smith_waterman_affine_score_prepared(
            m._prepare_smith_waterman_affine_score(q, t, width=16, **GAPS)), repeat=5)
        line(f"tarnwick {label} prepare + evaluate", ours, cells, peer)


def main():
    print("ratio: tarnwick's time / the peer's time (below 1 is faster)")
    protein(random.Random(7))
    short_dna_pair(random.Random(11))
    dna_pairs(random.Random(13))


if __name__ == "__main__":
    main()
