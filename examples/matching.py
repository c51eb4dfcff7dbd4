"""Matching names and finding near-duplicates with the best backend this processor runs."""

import importlib

from tarnwick import _cpu


def computes_all_pairs(module):
    """Whether the module's all-pairs functions compute (those of _swar raise)."""
    try:
        module.cdist([], [], scorer=0)
    except NotImplementedError:
        return False
    return True


# The first module of the preference order that this processor runs.
best = _cpu.detect_best_backend()
kind = _cpu.BackendKind
preference = [(kind.X86_AVX10_256, "_avx10_256"), (kind.X86_AVX2, "_avx2"),
              (kind.SWAR, "_swar")]
for k, name in preference:
    if _cpu.backend_is_available(k):
        tw = importlib.import_module("tarnwick." + name)
        break
print(f"using {tw.__name__} ({tw.__doc__}); best kind here: {best.name}")

print("\nOne pair:")
for a, b in [(b"kitten", b"sitting"), ("Müller", "Mueller"), (b"ca", b"abc")]:
    print(f"  {a!r:>12} vs {b!r:<12} levenshtein={tw.levenshtein_score(a, b)} "
          f"osa={tw.damerau_levenshtein_score(a, b)} "
          f"true_dl={tw.true_damerau_levenshtein_score(a, b)} "
          f"jaro_winkler={tw.jaro_winkler_similarity(a, b):.4f}")

names = [b"Jonathan Smith", b"Jon Smith", b"Johnathan Smyth", b"Joan Smit", b"Nathan Smithe",
         b"Jane Doe", b"John Smith"]
query = b"John Smith"
print(f"\nBest three matches for {query!r}:")
for target, score, index in sorted(tw.extract(query, names, scorer=7, k=3),
                                   key=lambda r: -r[1]):
    print(f"  {score:.4f}  #{index} {target!r}")

print("\nDistances to every name:", tw.levenshtein_scores(query, names).tolist())

if computes_all_pairs(tw):
    print("\nNear-duplicate pairs (normalised Levenshtein >= 0.75):")
    # In a symmetric call (targets is queries) each pair comes in both orientations.
    hits = tw.cdist_above_threshold(names, names, scorer=1, threshold=0.75)
    for score, a, b in sorted(hits, key=lambda h: -h[0]):
        if names.index(a) < names.index(b):
            print(f"  {score:.3f}  {a!r} ~ {b!r}")

    print("\nLevenshtein matrix of the first three names:")
    print(tw.cdist(names[:3], names[:3], scorer=0, cpu_count=2))
