"""Aligning DNA reads: local and global scores, one read against many, paths and CIGARs."""

import importlib

from tarnwick import _cpu

name = "_avx2" if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX2) else "_swar"
tw = importlib.import_module("tarnwick." + name)
print(f"using {tw.__name__}")

reference = b"TTGACCGATTACAGGCTTACGATCGGATCCA"
read = b"CGATTACGGGCTTACG"
affine = dict(match_score=2, mismatch_score=-1, gap_open_score=-3, gap_extend_score=-1)

print(f"\nlocal score {tw.smith_waterman_score(read, reference)}, "
      f"affine {tw.smith_waterman_score(read, reference, **affine)}, "
      f"global affine {tw.needleman_wunsch_score(read, reference, **affine)}")

result = tw.smith_waterman_path(read, reference, **affine)
print(f"\nbest local alignment, read {result.query_start}..{result.query_end}, "
      f"reference {result.target_start}..{result.target_end}:")
print(f"  {result.aligned_query.decode()}\n  {result.aligned_target.decode()}")
info = tw.smith_waterman_path_info(read, reference, **affine)
print(f"  CIGAR {info.cigar}: {info.matches} matches, {info.mismatches} mismatches, "
      f"{info.insertions} insertions, {info.deletions} deletions")

reads = [b"GATTACA", b"GGCTTAC", b"AAAAAAA", b"CGATCGGATC"]
print("\nlocal scores of four reads:", tw.smith_waterman_scores(reference, reads).tolist())
print("best two:", tw.smith_waterman_top_k(reference, reads, k=2))
print("global CIGAR of the read against its stretch:",
      tw.needleman_wunsch_cigar(read, reference[5:21], **affine))
