"""Affine-gap alignment scores against parasail: one 400-residue query against 1,500 protein
targets of 100 to 800 residues (profile built once, scores only) and one 5 kb x 5 kb DNA pair
(profile built per call). Match 2, mismatch -1, gap open -3, extend -1 (parasail's open 3 /
extend 1). Run pinned to one core: taskset -c N python bench/bench_affine.py"""

import pathlib
import random
import sys
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import PROTEIN, best_time, optional_import, protein_workload  # noqa: E402

warnings.simplefilter("ignore", RuntimeWarning)  # the modules share one iterator class
from tarnwick import _avx2, _avx10_256, _cpu  # noqa: E402

parasail = optional_import("parasail")

GAPS = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1)


def line(label, seconds, cells, peer=None):
    ratio = f"   {seconds / peer:5.2f}x the peer's time" if peer else ""
    print(f"  {label:<44} {seconds * 1e3:9.2f} ms  {cells / seconds / 1e9:6.2f} GCUPS{ratio}")


def main():
    rng = random.Random(7)
    query, targets, cells = protein_workload(rng)
    qb, tb = query.encode(), [t.encode() for t in targets]
    matrix = parasail.matrix_create(PROTEIN, 2, -1) if parasail else None

    modules = [("_avx2", _avx2)]
    if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
        modules.append(("_avx10_256", _avx10_256))

    print(f"one query of {len(query)} against {len(targets)} targets ({cells / 1e6:.0f} M cells)")
    for width, peers in ((16, ("sw_striped_profile_16",)), (32, ("sw_striped_profile_32",))):
        prepared = _avx2._prepare_smith_waterman_affine_scores(qb, tb, width=width, **GAPS)
        ours = best_time(lambda: _avx2._smith_waterman_affine_scores_prepared(prepared),
                         repeat=7)
        best_peer = None
        for name in peers if parasail else ():
            profile = getattr(parasail, f"profile_create_{width}")(query, matrix)
            fn = getattr(parasail, name)
            t = best_time(lambda: [fn(profile, s, 3, 1).score for s in targets], repeat=7)
            line(f"parasail {name}", t, cells)
            best_peer = t if best_peer is None else min(best_peer, t)
        line(f"tarnwick local affine, {width}-bit prepared batch", ours, cells, best_peer)
        # one prepared object per target, as _avx10_256 (which has no batch) scores a list
        for label, m in modules:
            pairs = [m._prepare_smith_waterman_affine_score(qb, t, width=width, **GAPS)
                     for t in tb]
            evaluate = m._smith_waterman_affine_score_prepared
            line(f"tarnwick {label} affine, {width}-bit pairs",
                 best_time(lambda: [evaluate(p) for p in pairs], repeat=7), cells, best_peer)

    prepared = _avx2._prepare_needleman_wunsch_affine_scores(qb, tb, width=16, **GAPS)
    ours = best_time(lambda: _avx2._needleman_wunsch_affine_scores_prepared(prepared), repeat=7)
    best_peer = None
    if parasail:
        profile = parasail.profile_create_16(query, matrix)
        for name in ("nw_striped_profile_16", "nw_scan_profile_16"):
            fn = getattr(parasail, name)
            t = best_time(lambda: [fn(profile, s, 3, 1).score for s in targets], repeat=7)
            line(f"parasail {name}", t, cells)
            best_peer = t if best_peer is None else min(best_peer, t)
    line("tarnwick global affine, 16-bit prepared batch", ours, cells, best_peer)

    dna_q = "".join(rng.choice("ACGT") for _ in range(5000))
    dna_t = "".join(rng.choice("ACGT") for _ in range(5000))
    cells = 5000 * 5000
    print(f"\none DNA pair of 5 kb x 5 kb, profile built per call ({cells / 1e6:.0f} M cells)")
    peer = None
    if parasail:
        dna = parasail.matrix_create("ACGT", 2, -1)
        peer = best_time(lambda: parasail.sw_striped_16(dna_q, dna_t, 3, 1, dna).score, repeat=5)
        line("parasail sw_striped_16", peer, cells)
    qd, td = dna_q.encode(), dna_t.encode()
    for label, m in modules:
        ours = best_time(lambda: m._smith_waterman_affine_score_prepared(
            m._prepare_smith_waterman_affine_score(qd, td, width=16, **GAPS)), repeat=5)
        line(f"tarnwick {label} affine, 16-bit per call", ours, cells, peer)


if __name__ == "__main__":
    main()
