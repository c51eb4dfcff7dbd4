"""Items whose __hash__ or __eq__ change the caller's lists mid-call: every function holds its
own references to the sequences and items it reads, so the call raises or returns and never
reads freed memory. Each module runs in a subprocess under Python's debug allocator, which
fills freed memory so that a stale read crashes at once (and the address sanitizer sees
every free)."""

import importlib
import os
import re
import subprocess
import sys
import textwrap

import pytest

from tarnwick import _cpu

# The modules this processor runs; the others answer every call with the backend's RuntimeError.
_KINDS = {"tarnwick._avx2": "X86_AVX2", "tarnwick._avx10_256": "X86_AVX10_256",
          "tarnwick._swar": "SWAR"}
MODULES = [pytest.param(name, marks=pytest.mark.skipif(
    not _cpu.backend_is_available(getattr(_cpu.BackendKind, kind)),
    reason=f"processor cannot run {name}")) for name, kind in _KINDS.items()]
# Freed blocks are overwritten and go through malloc, where the address sanitizer tracks them.
# Under the address sanitizer the interpreter already allocates with plain malloc, whose frees
# the sanitizer watches itself; keep that, so its leak suppressions still match.
DEBUG_ALLOCATOR = dict(os.environ, PYTHONMALLOC=os.environ.get("PYTHONMALLOC") or "malloc_debug")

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


@pytest.mark.parametrize("module", MODULES)
def test_targets_emptied_during_the_call_never_crash(module):
    out = subprocess.run([sys.executable, "-c", MUTATION_SCRIPT, module],
                         capture_output=True, text=True, timeout=120, env=DEBUG_ALLOCATOR)
    assert out.returncode == 0, out.stderr
    outcomes = dict(line.split() for line in out.stdout.splitlines())
    assert len(outcomes) == 26, outcomes
    # Hamming may refuse the emptied items' lengths; everything else scores the snapshot.
    refusable = {"hamming_scores", "hamming_normalized_scores", "hamming_top_k", "extract4",
                 "extract5"}
    assert all(v == "ok" for k, v in outcomes.items() if k not in refusable), outcomes


# The sweep below runs in the child (this file run as a script): every function of the module
# whose first parameter is `query` or `queries` is called with item sequences whose hooks
# clear, grow or replace the outer list of targets, the inner item lists, or both.

# The mutation armed for the current call: the hook that fires it, what it does, the lists it
# changes (each with a maker of fresh elements), and how many more times it may fire.
armed = {"hook": None, "action": None, "lists": [], "budget": 0}


class Item:
    __slots__ = ("value",)

    def __init__(self, value):
        self.value = value

    # One hash for every item, so that every dictionary lookup of a second item runs __eq__.
    def __hash__(self):
        if armed["hook"] == "hash":
            mutate()
        return 7

    def __eq__(self, other):
        if armed["hook"] == "eq":
            mutate()
        return isinstance(other, Item) and self.value == other.value


def items(text):
    return [Item(c) for c in text]


def mutate():
    if armed["budget"] <= 0:
        return
    armed["budget"] -= 1
    for lst, make in armed["lists"]:
        if armed["action"] == "clear":
            lst.clear()
        elif armed["action"] == "grow":
            lst.extend(make(200))  # enough to move the list's item array
        else:
            lst[:] = make(len(lst))  # the old elements lose their last list reference


def outer_maker(n):
    return [items("gh") for _ in range(n)]


def inner_maker(n):
    return items("z" * n)


def bytes_maker(n):
    return [b"zz"] * n


SIGNATURE = re.compile(r"^(\w+)\((.*?)\) -> ")
# Values of the keyword-only arguments that have no default.
REQUIRED = {"scorer": range(12), "k": [2], "threshold": [0.0]}
GAPS = [{}, {"gap_score": 1}, {"gap_open_score": -3, "gap_extend_score": -1},
        {"gap_open_score": 1, "gap_extend_score": -1}]
HOOKS = ("hash", "eq")
ACTIONS = ("clear", "grow", "replace")
TARGETS = ("abc", "cab", "bca", "aab")


def parameters(fn):
    """(names, required keyword-only names) from the first signature line, or None."""
    match = SIGNATURE.match((getattr(fn, "__doc__", None) or "").split("\n")[0])
    if not match:
        return None
    names, required, keyword_only = [], [], False
    for part in match.group(2).split(", "):
        if part == "*":
            keyword_only = True
            continue
        names.append(part.split(":")[0])
        if keyword_only and "=" not in part:
            required.append(names[-1])
    return names, required


def keyword_sets(names, required):
    sets = [{}]
    for name in required:
        if name not in REQUIRED:
            raise SystemExit(f"no value for the required argument {name}")
        sets = [dict(s, **{name: v}) for s in sets for v in REQUIRED[name]]
    if "gap_score" in names:
        sets = [dict(s, **g) for s in sets for g in GAPS]
    return sets


def use(module, result):
    """Reads all a result holds (items, rendering, evaluations); returns the lengths seen."""
    if hasattr(result, "__next__"):
        result = list(result)
    repr(result)
    for attribute in ("aligned_query", "aligned_target", "path"):
        repr(getattr(result, attribute, None))
    lengths = [len(result)] if isinstance(result, list) or hasattr(result, "shape") else []
    kind = type(result).__name__
    for name in dir(module):
        evaluate = getattr(module, name)
        doc = (getattr(evaluate, "__doc__", None) or "").split("\n")[0]
        if re.match(rf"^\w+\(prepared: [\w.]*\b{kind}\)", doc):
            try:
                value = evaluate(result)
            except Exception:
                continue  # an evaluator of another kind of the same class may refuse it
            if hasattr(value, "shape"):
                lengths.append(len(value))
    return lengths


def inputs(first):
    """The call's two inputs and the outer and inner lists its mutations may change."""
    query = items("abca")
    targets = [items(t) for t in TARGETS]
    if first == "queries":
        others = [items("ab"), items("ba")]
        return targets, others, [targets, others], [query] + targets + others
    if first == "targets":
        return query, targets, [targets], [query] + targets
    return query, targets[0], [], [query, targets[0]]


def record(name, case, call, module):
    try:
        lengths = use(module, call())
        outcome = "ok"
    except Exception as e:
        lengths, outcome = [], type(e).__name__
    armed["hook"] = None
    print(name, case, outcome, ",".join(map(str, lengths)) or "-", sep="\t", flush=True)


def sweep(module_name):
    module = importlib.import_module(module_name)
    for name in sorted(dir(module)):
        fn = getattr(module, name)
        signature = parameters(fn)
        if not signature or signature[0][0] not in ("query", "queries"):
            continue
        names, required = signature
        kind = "queries" if names[0] == "queries" else names[1]
        many = kind != "target"
        for kwargs in keyword_sets(names, required):
            for hook in HOOKS:
                for action in ACTIONS:
                    for scope in ("outer", "inner", "both") if many else ("inner",):
                        first, second, outer, inner = inputs(kind)
                        lists = []
                        if scope != "inner":
                            lists += [(lst, outer_maker) for lst in outer]
                        if scope != "outer":
                            lists += [(lst, inner_maker) for lst in inner]
                        armed.update(hook=hook, action=action, lists=lists, budget=3)
                        record(name, f"{hook} {action} {scope} {kwargs}",
                               lambda: fn(first, second, **kwargs), module)
        if names[0] == "queries":
            progress_sweep(module, name, fn, required)


class Progress:
    """A progress object whose update and close run the armed mutation."""

    def __call__(self, **kwargs):
        return self

    def update(self, n):
        mutate()

    def close(self):
        mutate()


def progress_sweep(module, name, fn, required):
    # Bytes never run Python code; the progress object changes both lists instead.
    for kwargs in keyword_sets([], required):
        for cpu_count in (1, 2):
            for action in ACTIONS:
                queries = [b"abc", b"cab", b"bca", b"aab"]
                targets = [b"ab", b"ba", b"abc"]
                armed.update(hook="progress", action=action,
                             lists=[(queries, bytes_maker), (targets, bytes_maker)], budget=3)
                record(name, f"progress {action} {cpu_count} {kwargs}",
                       lambda: fn(queries, targets, tqdm=Progress(), cpu_count=cpu_count,
                                  **kwargs), module)


def takes_sequences(fn):
    doc = getattr(fn, "__doc__", None) or ""
    return "(query: object, target" in doc or "(queries: object, targets: object" in doc


@pytest.mark.parametrize("module", MODULES)
def test_every_function_survives_hooks_that_change_its_lists(module):
    out = subprocess.run([sys.executable, "-X", "faulthandler", __file__, module],
                         capture_output=True, text=True, timeout=120, env=DEBUG_ALLOCATOR)
    assert out.returncode == 0, out.stderr[-4000:]
    rows = [line.split("\t") for line in out.stdout.splitlines()]
    m = importlib.import_module(module)
    expected = {n for n in dir(m) if takes_sequences(getattr(m, n))}
    assert {"smith_waterman_scores", "needleman_wunsch_scores", "smith_waterman_farrar_scores",
            "smith_waterman_top_k", "extract", "cdist", "levenshtein_score"} <= expected
    assert {row[0] for row in rows} == expected
    # A Python exception, never a failure of the C API; and a list of targets is read once,
    # so every array, top-k list and prepared batch has one entry per target given.
    assert not [row for row in rows if row[2] == "SystemError"]
    for name, case, outcome, lengths in rows:
        one_query = getattr(m, name).__doc__.startswith(f"{name}(query: object, targets")
        if outcome == "ok" and lengths != "-" and one_query:
            assert set(lengths.split(",")) == {str(len(TARGETS))}, (name, case)
    assert sum(row[2] == "ok" for row in rows) > len(rows) // 2


if __name__ == "__main__":
    sweep(sys.argv[1])
