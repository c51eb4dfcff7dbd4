"""Items whose __eq__ empties the caller's lists mid-call: every many-target function holds
its own references, so the call raises or returns and never reads freed items."""

import subprocess
import sys
import textwrap

import pytest

MUTATION_SCRIPT = textwrap.dedent(
    """
    import gc
    import importlib
    import sys

    module = importlib.import_module(sys.argv[1])
    victims = []

    class Clearing:
        # Equal to everything; comparing empties every list registered in `victims`.
        def __hash__(self):
            return 7

        def __eq__(self, other):
            for v in victims:
                v.clear()
            gc.collect()
            return True

    names = ["indel_scores", "indel_normalized_scores", "indel_top_k", "hamming_scores",
             "hamming_normalized_scores", "hamming_top_k", "levenshtein_scores",
             "levenshtein_normalized_top_k", "damerau_levenshtein_normalized_scores",
             "damerau_levenshtein_top_k", "true_damerau_levenshtein_scores",
             "true_damerau_levenshtein_normalized_top_k", "jaro_similarities",
             "jaro_winkler_top_k"]
    calls = {name: getattr(module, name) for name in names}
    for scorer in range(12):
        calls[f"extract{scorer}"] = lambda q, t, s=scorer: module.extract(q, t, scorer=s)
    for name, call in calls.items():
        query = [Clearing(), Clearing()]
        targets = [[Clearing(), Clearing()] for _ in range(40)]
        victims[:] = [targets, query] + targets
        try:
            call(query, targets)
        except Exception as e:
            print(name, type(e).__name__)
        else:
            print(name, "ok")
    victims.clear()
    """
)


@pytest.mark.parametrize("module", ["tarnwick._avx2", "tarnwick._avx10_256", "tarnwick._swar"])
def test_targets_emptied_during_the_call_never_crash(module):
    out = subprocess.run([sys.executable, "-c", MUTATION_SCRIPT, module],
                         capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    outcomes = dict(line.split() for line in out.stdout.splitlines())
    assert len(outcomes) == 26, outcomes
    # Hamming may refuse the emptied items' lengths; everything else scores the snapshot.
    refusable = {"hamming_scores", "hamming_normalized_scores", "hamming_top_k", "extract4",
                 "extract5"}
    assert all(v == "ok" for k, v in outcomes.items() if k not in refusable), outcomes
