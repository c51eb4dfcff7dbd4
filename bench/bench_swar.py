"""Local affine scores of the portable backend at 16 bits against _avx2 and parasail: one
400-residue query against 1,500 protein targets of 100 to 800 residues, match 2, mismatch -1,
gap open -3, extend -1 (parasail's open 3 / extend 1). _swar scores target by target (no batch
objects): the list function, which encodes and profiles every pair, and prepared pairs, whose
evaluation runs the kernel alone. Run pinned to one core: taskset -c N python bench/bench_swar.py
"""

import pathlib
import random
import sys
import warnings

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from runner import PROTEIN, best_time, optional_import, protein_workload  # noqa: E402

warnings.simplefilter("ignore", RuntimeWarning)  # the modules share some classes
from tarnwick import _avx2, _swar  # noqa: E402

parasail = optional_import("parasail")

GAPS = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1, width=16)


def main():
    query, targets, cells = protein_workload(random.Random(7))
    qb, tb = query.encode(), [t.encode() for t in targets]

    expected = _avx2.smith_waterman_scores(qb, tb, **GAPS).tolist()
    assert _swar.smith_waterman_scores(qb, tb, **GAPS).tolist() == expected

    rows = {}
    rows["_swar smith_waterman_scores"] = lambda: _swar.smith_waterman_scores(qb, tb, **GAPS)
    swar_prepared = [_swar._prepare_smith_waterman_affine_score(qb, t, **GAPS) for t in tb]
    rows["_swar prepared pairs, evaluated"] = lambda: [
        _swar._smith_waterman_affine_score_prepared(p) for p in swar_prepared]
    rows["_avx2 smith_waterman_scores"] = lambda: _avx2.smith_waterman_scores(qb, tb, **GAPS)
    avx2_prepared = [_avx2._prepare_smith_waterman_affine_score(qb, t, **GAPS) for t in tb]
    rows["_avx2 prepared pairs, evaluated"] = lambda: [
        _avx2._smith_waterman_affine_score_prepared(p) for p in avx2_prepared]
    batch = _avx2._prepare_smith_waterman_affine_scores(qb, tb, **GAPS)
    rows["_avx2 prepared batch"] = lambda: _avx2._smith_waterman_affine_scores_prepared(batch)
    if parasail:
        matrix = parasail.matrix_create(PROTEIN, 2, -1)
        profile = parasail.profile_create_16(query, matrix)
        assert [parasail.sw_striped_profile_16(profile, s, 3, 1).score
                for s in targets] == expected
        rows["parasail sw_striped_profile_16"] = lambda: [
            parasail.sw_striped_profile_16(profile, s, 3, 1).score for s in targets]

    times = {label: best_time(fn, repeat=7) for label, fn in rows.items()}
    print(f"one query of {len(query)} against {len(targets)} targets ({cells / 1e6:.0f} M cells),"
          " 16-bit cells")
    swar_time = times["_swar smith_waterman_scores"]
    for label, seconds in times.items():
        print(f"  {label:<34} {seconds * 1e3:9.1f} ms  {cells / seconds / 1e9:6.3f} GCUPS"
              f"  _swar list takes {swar_time / seconds:6.2f}x this time")


if __name__ == "__main__":
    main()
