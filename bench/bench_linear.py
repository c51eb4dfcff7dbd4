"""Linear-gap alignment scores against parasail: one 400-residue query against 1,500 protein
targets of 100 to 800 residues (profile built once, scores only) and one 5 kb x 5 kb DNA pair
(profile built per call). Match 2, mismatch -1, gap -1 (parasail's open 1 / extend 1).
Run pinned to one core: taskset -c N python bench/bench_linear.py"""

import pathlib
import random
import sys
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from bench_affine import line  # noqa: E402
from runner import PROTEIN, best_time, optional_import, protein_workload  # noqa: E402

warnings.simplefilter("ignore", RuntimeWarning)  # the modules share one iterator class
from tarnwick import _avx2, _avx10_256, _cpu  # noqa: E402

parasail = optional_import("parasail")

SCORES = dict(match_score=2, mismatch_score=-1, gap_score=-1)


def fastest_peer(names, profile, targets, cells):
    best = None
    for name in names if parasail else ():
        fn = getattr(parasail, name)
        t = best_time(lambda: [fn(profile, s, 1, 1).score for s in targets], repeat=7)
        line(f"parasail {name}", t, cells)
        best = t if best is None else min(best, t)
    return best


def main():
    rng = random.Random(7)
    query, targets, cells = protein_workload(rng)
    qb, tb = query.encode(), [t.encode() for t in targets]
    matrix = parasail.matrix_create(PROTEIN, 2, -1) if parasail else None
    profile = parasail.profile_create_16(query, matrix) if parasail else None
    modules = [("_avx2", _avx2)]
    if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX10_256):
        modules.append(("_avx10_256", _avx10_256))

    print(f"one query of {len(query)} against {len(targets)} targets ({cells / 1e6:.0f} M cells)")
    peer = fastest_peer(("sw_striped_profile_16", "sw_scan_profile_16"), profile, targets, cells)
    prepared = _avx2._prepare_smith_waterman_scores(qb, tb, **SCORES)
    line("tarnwick local linear, prepared batch",
         best_time(lambda: _avx2._smith_waterman_scores_prepared(prepared), repeat=7), cells,
         peer)
    line("tarnwick local linear, smith_waterman_scores",
         best_time(lambda: _avx2.smith_waterman_scores(qb, tb, **SCORES), repeat=7), cells, peer)
    for label, m in modules:
        one = [m._prepare_smith_waterman_farrar_score(qb, t, **SCORES) for t in tb]
        line(f"tarnwick {label} local linear, prepared pairs",
             best_time(lambda: [m._smith_waterman_farrar_score_prepared(p) for p in one],
                       repeat=7), cells, peer)

    peer = fastest_peer(("nw_striped_profile_16", "nw_scan_profile_16"), profile, targets, cells)
    prepared = _avx2._prepare_needleman_wunsch_scores(qb, tb, **SCORES)
    line("tarnwick global linear, prepared batch",
         best_time(lambda: _avx2._needleman_wunsch_scores_prepared(prepared), repeat=7), cells,
         peer)

    dna_q = "".join(rng.choice("ACGT") for _ in range(5000))
    dna_t = "".join(rng.choice("ACGT") for _ in range(5000))
    cells = 5000 * 5000
    print(f"\none DNA pair of 5 kb x 5 kb, profile built per call ({cells / 1e6:.0f} M cells)")
    peer = None
    if parasail:
        dna = parasail.matrix_create("ACGT", 2, -1)
        peer = best_time(lambda: parasail.sw_striped_16(dna_q, dna_t, 1, 1, dna).score, repeat=5)
        line("parasail sw_striped_16", peer, cells)
    qd, td = dna_q.encode(), dna_t.encode()
    for label, m in modules:
        line(f"tarnwick {label} smith_waterman_score",
             best_time(lambda: m.smith_waterman_score(qd, td, **SCORES), repeat=5), cells, peer)


if __name__ == "__main__":
    main()
