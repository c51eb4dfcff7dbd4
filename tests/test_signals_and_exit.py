"""Every module where the interpreter meets the process: a signal during a long call, or during
the NumPy import of the first array a module returns, and an interpreter that exits while a
daemon thread is inside a call with the interpreter lock released. Each case runs in a
subprocess of its own, NumPy not imported before the module, as in a fresh script."""

import os

import pytest
from module_script import LOAD_MODULE, finish, output_lines, start

PRELUDE = LOAD_MODULE + """
import os, signal, threading, time

assert "numpy" not in sys.modules
# Long words: the calls below run for a second or more.
words = [bytes([97 + (i * 7) % 26]) * (i % 250) + bytes([97 + i % 26]) * 6 for i in range(4000)]
"""


def run(m, body, *args, env=None):
    return finish(start(m, PRELUDE, body, *args, env=env))


# Calls that return an array and run long enough for a signal to come during the work, which the
# signal does not interrupt. Those of the all-pairs functions need a module with vector kernels.
ARRAY_CALLS = {
    "levenshtein_scores": "m.levenshtein_scores(words[200], words * 200)",
    "smith_waterman_scores": "m.smith_waterman_scores(words[200], words * 100)",
    "cdist": "m.cdist(words[:1500], words[:1500], scorer=9, cpu_count=2)",
}

SIGNAL_SCRIPT = """
import subprocess

call = lambda: eval(args[0])
kind = args[1]


class Timeout(Exception):
    pass


def timeout(signum, frame):
    raise Timeout("alarm")


if kind == "interrupt":
    # Ctrl-C from outside, or an alarm whose handler raises an exception of the program's own;
    # neither needs the interpreter lock to arrive.
    subprocess.Popen(["sh", "-c", f"sleep 0.15; kill -INT {os.getpid()}"])
    expected = KeyboardInterrupt
elif kind == "alarm":
    signal.signal(signal.SIGALRM, timeout)
    signal.setitimer(signal.ITIMER_REAL, 0.15)
    expected = Timeout
else:
    # The signal comes while NumPy is being imported, which a finder slows down.
    class SlowNumpy:
        @staticmethod
        def find_spec(fullname, path=None, target=None):
            if fullname == "numpy":
                os.kill(os.getpid(), signal.SIGINT)
                time.sleep(0.1)
            return None

    sys.meta_path.insert(0, SlowNumpy)
    expected = KeyboardInterrupt
    words = words[:210]
try:
    call()
except BaseException as e:
    assert type(e) is expected, repr(e)
else:
    raise AssertionError("nothing raised")
sys.meta_path[:] = [f for f in sys.meta_path if getattr(f, "__name__", "") != "SlowNumpy"]
# The next call works.
words = words[:210]
print(type(call()).__name__)
"""


@pytest.mark.parametrize("kind", ["interrupt", "alarm", "during the import"])
@pytest.mark.parametrize("call", sorted(ARRAY_CALLS))
def test_a_signal_before_numpys_first_import_reaches_the_caller(backend, call, kind):
    if call == "cdist" and backend.__name__.endswith("_swar"):
        pytest.skip("the all-pairs functions need vector kernels")
    assert output_lines(run(backend, SIGNAL_SCRIPT, ARRAY_CALLS[call], kind)) == ["ndarray"]


# An array export that fails for another reason reports as it always did.
NO_NUMPY_SCRIPT = """
sys.modules["numpy"] = None
try:
    m.levenshtein_scores(b"abc", [b"abd", b"xyz"])
except TypeError as e:
    print(str(e).startswith("could not export nanobind::ndarray: "), "numpy" in str(e))
"""


def test_an_export_without_numpy_keeps_its_error(backend):
    assert output_lines(run(backend, NO_NUMPY_SCRIPT)) == ["True True"]


# A daemon thread keeps calling when the main thread ends. The interpreter ends such a thread
# when it asks for the interpreter lock back; the process exits with the program's status. The
# exit comes at different moments of the calls: before NumPy is imported, while it is and after.
EXIT_SCRIPT = """
kind, delay = args[0], float(args[1])


class Bar:
    def __init__(self, total):
        self.done = 0

    def update(self, units):
        self.done += units

    def close(self):
        pass


# Short calls one after another: the thread often takes the lock back, for an update, an array or
# a hit. One long search, the workers scoring while the thread waits for hits. And calls that run
# Python code of the caller's (a generator, items' __hash__ and __eq__), where the interpreter may
# end the thread too.
few = words[:100]


class Item:
    def __init__(self, value):
        self.value = value

    def __hash__(self):
        return hash(self.value)

    def __eq__(self, other):
        return self.value == other.value


items = [Item(i % 7) for i in range(200)]
loops = {
    "a generator of targets": lambda: m.levenshtein_scores(words[100], (w for w in words)),
    "items with __eq__": lambda: m.levenshtein_score(items, items[::-1]),
    "cdist of a generator": lambda: m.cdist((w for w in words), few, scorer=1),
    "levenshtein_scores": lambda: m.levenshtein_scores(words[100], words),
    "jaro_winkler_similarities": lambda: m.jaro_winkler_similarities(words[100], words),
    "threshold": lambda: sum(1 for _ in m.cdist_above_threshold(words, words, scorer=9,
                                                                threshold=0.99, cpu_count=2)),
    "threshold, short": lambda: sum(1 for _ in m.cdist_above_threshold(
        few, few, scorer=1, threshold=0.6, cpu_count=1, tqdm=Bar)),
    "cdist": lambda: m.cdist(few, few, scorer=1, cpu_count=2, tqdm=Bar),
    "cdist, one worker": lambda: m.cdist(few, few, scorer=1, tqdm=Bar),
    "cdist_top_k": lambda: m.cdist_top_k(few, few, scorer=1, k=5, cpu_count=2, tqdm=Bar),
    "cdist_top_k, one worker": lambda: m.cdist_top_k(few, few, scorer=1, k=5, tqdm=Bar),
}


def consume():
    while True:
        loops[kind]()


threading.Thread(target=consume, daemon=True).start()
time.sleep(delay)
print("exiting", flush=True)
"""

VECTOR_LOOPS = ["cdist of a generator", "threshold", "threshold, short", "cdist",
                "cdist, one worker", "cdist_top_k", "cdist_top_k, one worker"]


@pytest.mark.parametrize("kind", ["levenshtein_scores", "jaro_winkler_similarities",
                                  "a generator of targets", "items with __eq__"] + VECTOR_LOOPS)
def test_the_interpreter_exits_under_a_daemon_thread(backend, kind):
    if kind in VECTOR_LOOPS and backend.__name__.endswith("_swar"):
        pytest.skip("the all-pairs functions need vector kernels")
    # What the abandoned thread and its workers still hold at exit is not a leak, and the workers
    # it started are never joined.
    env = dict(os.environ)
    for name, option in (("LSAN_OPTIONS", "detect_leaks=0"),
                         ("TSAN_OPTIONS", "report_thread_leaks=0")):
        env[name] = f"{env.get(name, '')}:{option}".lstrip(":")
    delays = (0.05, 0.3, 0.8)
    processes = [start(backend, PRELUDE, EXIT_SCRIPT, kind, delay, env=env) for delay in delays]
    for delay, process in zip(delays, processes):
        out = finish(process)
        assert output_lines(out) == ["exiting"], delay
        assert "terminate" not in out.stderr, out.stderr
