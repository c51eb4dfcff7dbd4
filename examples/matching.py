"""Matching names and finding near-duplicates with the best backend this processor runs."""

import importlib

from tarnwick import _cpu

# The package picks a backend module from what the processor supports.
best = _cpu.detect_best_backend()
if _cpu.backend_is_available(_cpu.BackendKind.X86_AVX2):
    tw = importlib.import_module("tarnwick._avx2")
else:
    tw = importlib.import_module("tarnwick._swar")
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

if hasattr(tw, "cdist") and tw.__name__.endswith("_avx2"):
    print("\nNear-duplicate pairs (normalised Levenshtein >= 0.75):")
    # In a symmetric call (targets is queries) each pair comes in both orientations.
    hits = tw.cdist_above_threshold(names, names, scorer=1, threshold=0.75)
    for score, a, b in sorted(hits, key=lambda h: -h[0]):
        if names.index(a) < names.index(b):
            print(f"  {score:.3f}  {a!r} ~ {b!r}")

    print("\nLevenshtein matrix of the first three names:")
    print(tw.cdist(names[:3], names[:3], scorer=0, cpu_count=2))
