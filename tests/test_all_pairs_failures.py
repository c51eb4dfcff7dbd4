"""The all-pairs functions where their runtime meets failure: a threshold iterator dropped while
the caller's exception unwinds, progress hooks that raise StopIteration, memory limits (the
retained matrix block, workers that run out of memory) and forked children. Each case runs in a
subprocess of its own, so that a crash or a hang fails that case alone."""

import os

import pytest
from module_script import LOAD_MODULE, finish, output_lines, start

# A sanitizer's allocator reserves its address space up front and aborts when it runs out, so
# an address-space limit tells nothing under it.
SANITIZED = any(name in os.environ.get("LD_PRELOAD", "")
                for name in ("libasan", "libtsan", "liblsan"))
needs_plain_allocator = pytest.mark.skipif(SANITIZED, reason="address-space limits under a "
                                           "sanitizer's allocator")


@pytest.fixture
def m(vector_backend):
    return vector_backend


# NumPy comes first. The first matrix would import it otherwise, with threads of its own, in
# the middle of a measurement. And its import keeps tuples for good, which the leak checker may
# name by the stack that first used their memory: imported first, that is the same stack as in
# any fresh interpreter, the one the leak suppressions name.
PRELUDE = """
import numpy
import gc, os, resource, signal, sys, threading, time
""" + LOAD_MODULE + """

def status(field):
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) * 1024 for line in f if line.startswith(field))


def limit_address_space(size):
    resource.setrlimit(resource.RLIMIT_AS, (size, resource.RLIM_INFINITY))


def unlimit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
"""


def run(m, body, *args, timeout=120, env=None):
    """Runs the script with the module loaded as `m`; returns its output lines."""
    return output_lines(finish(start(m, PRELUDE, body, *args, env=env), timeout=timeout))


# The iterator is dropped while the loop's exception is pending: in the loop body, on Ctrl-C
# (sent at once, or while __next__ waits with the lock released), when a sort key raises and in
# a generator relaying it. The iterator lives only on the interpreter's value stack, as in a
# plain `for hit in m.cdist_above_threshold(...)`, so it is released during the unwinding. The
# bar's close runs Python code of its own (a collection) and may raise anything, which is
# discarded; the caller's exception reaches the caller unchanged.
PENDING_SCRIPT = """
class Bar:
    closed = 0

    def __init__(self, total, fail_close):
        self.fail_close = fail_close

    def update(self, units):
        pass

    def close(self):
        Bar.closed += 1
        gc.collect()
        if self.fail_close:
            raise self.fail_close("close")

    def __del__(self):
        [0] * 10


words = [b"ab", b"ac", "abc", b""] * 30


def loop_body(stream):
    for hit in stream():
        raise ValueError("boom")


def interrupt_at_once(stream):
    for i, hit in enumerate(stream()):
        if i == 3:
            signal.raise_signal(signal.SIGINT)


def interrupt_while_waiting(stream):
    # Ctrl-C every few milliseconds, raised only in this frame (so that no close or finaliser
    # can take it): it lands when __next__ returns from waiting with the lock released.
    stop = threading.Event()

    def handler(signum, frame):
        if frame is not None and frame.f_code is interrupt_while_waiting.__code__:
            if not stop.is_set():
                stop.set()
                raise KeyboardInterrupt

    def sender():
        while not stop.wait(0.002):
            os.kill(os.getpid(), signal.SIGINT)

    previous = signal.signal(signal.SIGINT, handler)
    thread = threading.Thread(target=sender)
    thread.start()
    try:
        while True:
            for hit in stream():
                pass
    finally:
        stop.set()
        thread.join()
        signal.signal(signal.SIGINT, previous)


def sort_key(stream):
    sorted(stream(), key=lambda hit: 1 / 0)


def relayed(stream):
    def relay():
        yield from stream()

    for hit in relay():
        raise LookupError("relayed")


CASES = [(loop_body, ValueError), (interrupt_at_once, KeyboardInterrupt),
         (interrupt_while_waiting, KeyboardInterrupt), (sort_key, ZeroDivisionError),
         (relayed, LookupError)]
for workers in (1, 8):
    for fail_close in (None, KeyError, StopIteration, KeyboardInterrupt, SystemExit):
        def stream():
            return m.cdist_above_threshold(words, words, scorer=1, threshold=0.0,
                                           cpu_count=workers,
                                           tqdm=lambda total: Bar(total, fail_close))

        for case, expected in CASES:
            opened = Bar.closed
            try:
                case(stream)
            except expected as e:
                assert type(e) is expected and e.__context__ is None, repr(e.__context__)
            else:
                raise AssertionError(f"{case.__name__}: nothing raised")
            assert Bar.closed > opened
print("ok")
"""


def test_dropping_the_iterator_keeps_the_callers_exception(m):
    assert run(m, PENDING_SCRIPT) == ["ok"]


STOP_ITERATION_SCRIPT = """
class StopOnSecond:
    def __init__(self, total):
        self.calls = 0

    def update(self, units):
        self.calls += 1
        if self.calls == 2:
            raise StopIteration("hook")

    def close(self):
        pass


words = [bytes([97 + i % 5]) * (i % 7) for i in range(400)]
every = 400 * 399


def relay(it):
    yield from it


for workers in (1, 4):
    for drain in (list, lambda it: list(relay(it)), lambda it: [hit for hit in it]):
        it = m.cdist_above_threshold(words, words, scorer=1, threshold=0.0, cpu_count=workers,
                                     tqdm=StopOnSecond)
        try:
            drain(it)
        except RuntimeError as e:
            assert isinstance(e.__cause__, StopIteration) and e.__cause__.args == ("hook",)
            assert e.__suppress_context__
        else:
            raise AssertionError("the stream ended silently")
    # The iterator stays usable: the hits before and after the failed update are all there.
    it = m.cdist_above_threshold(words, words, scorer=1, threshold=0.0, cpu_count=workers,
                                 tqdm=StopOnSecond)
    hits, failures = [], 0
    while True:
        try:
            hits.extend(it)
            break
        except RuntimeError:
            failures += 1
    assert failures == 1 and len(hits) == every, (failures, len(hits))
    # Any other exception from the hook, KeyboardInterrupt too, reaches the caller as it is.
    for error in (KeyboardInterrupt, KeyError):
        class FailOnSecond(StopOnSecond):
            def update(self, units):
                self.calls += 1
                if self.calls == 2:
                    raise error("hook")

        it = m.cdist_above_threshold(words, words, scorer=1, threshold=0.0, cpu_count=workers,
                                     tqdm=FailOnSecond)
        try:
            list(relay(it))
        except error as e:
            assert e.args == ("hook",) and e.__cause__ is None
        else:
            raise AssertionError(f"{error.__name__} lost")
        del it
    # The functions that return at once let it propagate as it is.
    for call in (lambda: m.cdist(words, words, scorer=1, tqdm=StopOnSecond, cpu_count=workers),
                 lambda: m.cdist_top_k(words, words, scorer=1, k=3, tqdm=StopOnSecond,
                                       cpu_count=workers)):
        try:
            call()
        except StopIteration as e:
            assert e.args == ("hook",)
        else:
            raise AssertionError("StopIteration lost")
print("ok")
"""


def test_a_progress_hooks_stop_iteration_never_ends_the_stream(m):
    assert run(m, STOP_ITERATION_SCRIPT) == ["ok"]


# A cdist matrix freed at up to 128 MiB stays retained for the next call. Under an address-space
# limit that leaves room for what a call needs but not for that block beside it, every
# all-pairs call must still succeed.
RETAINED_SCRIPT = """
kind = args[0]
MiB = 1 << 20
pairs = [b"ab"] * 6000


def retain_block(base):
    # The matrix is freed at once, its 128 MiB stay: held beside what the process had at base.
    m.cdist(pairs[:4096], pairs[:4096], scorer=0)
    assert status("VmSize") - base >= 120 * MiB


def smallest_headroom(call):
    # The least address space above what the process uses that the call runs in, to 4 MiB:
    # below it the call fails cleanly.
    for headroom in range(0, 100 * MiB, 4 * MiB):
        limit_address_space(status("VmSize") + headroom)
        try:
            call()
            return headroom
        except (MemoryError, RuntimeError):
            pass
        finally:
            unlimit_address_space()
    raise AssertionError("the call needs about as much as the block")


def beside_retained_block(call):
    call()
    need = smallest_headroom(call)
    start = status("VmSize")
    retain_block(start)
    limit_address_space(start + need + 8 * MiB)
    try:
        return call()
    finally:
        unlimit_address_space()


if kind in ("int", "float"):
    # The issue's case: a matrix too large to be retained allocated beside the block.
    scorer = 0 if kind == "int" else 1
    m.cdist(pairs[:512], pairs[:512], scorer=scorer)
    base = status("VmSize")
    retain_block(base)
    limit_address_space(base + 5000 * 5000 * 8 + 32 * MiB)
    matrix = m.cdist(pairs[:5000], pairs[5000:] * 5, scorer=scorer)
    assert matrix.shape == (5000, 5000) and matrix[0, 0] == (0 if scorer == 0 else 1.0)
    unlimit_address_space()
    del matrix
    # A matrix that reuses the block needs no room beside it.
    retain_block(base)
    limit_address_space(base + 16 * MiB)
    assert m.cdist(pairs[:4096], pairs[:4096], scorer=scorer).shape == (4096, 4096)
    unlimit_address_space()
    # Nor does one too small for the block.
    retain_block(base)
    limit_address_space(base + 16 * MiB)
    assert m.cdist(pairs[:300], pairs[:300], scorer=scorer).shape == (300, 300)
    unlimit_address_space()
elif kind == "top_k":
    # Worker heaps reserved for a large k.
    queries, targets = [b"abc", b"abd"] * 5, [b"abc", b"xyz"] * 5
    best = beside_retained_block(
        lambda: m.cdist_top_k(queries, targets, scorer=1, k=3_000_000))
    assert len(best) == 100
elif kind == "threshold":
    # Per-worker row buffers over a million targets.
    targets = [b"ab"] * 500_000
    hits = beside_retained_block(
        lambda: sum(1 for _ in m.cdist_above_threshold([b"ab", b"zz"], targets, scorer=1,
                                                       threshold=0.9)))
    assert hits == 500_000
print("ok")
"""


@needs_plain_allocator
@pytest.mark.parametrize("kind", ["int", "float", "top_k", "threshold"])
def test_the_retained_block_never_causes_a_memory_error(m, kind):
    assert run(m, RETAINED_SCRIPT, kind) == ["ok"]


# A live threshold iterator in a forked child: its workers are threads of the parent, so the
# child's __next__ raises and the child's drop neither waits nor touches them; the parent's
# iterator goes on. Cases: workers blocked on a full queue, still scoring, and all finished.
FORK_SCRIPT = """
class Bar:
    def __init__(self, total):
        pass

    def update(self, units):
        pass

    def close(self):
        print("closed in", "parent" if os.getpid() == parent else "child", flush=True)


parent = os.getpid()
many, few = [b"abc"] * 200, [b"ab", b"ac", b"ad"]
for words, expected in ((many, 200 * 199), (few, 6)):
    for workers in (1, 2):
        for bar in (None, Bar):
            it = m.cdist_above_threshold(words, words, scorer=1, threshold=0.0,
                                         cpu_count=workers, tqdm=bar)
            first = next(it)
            if words is few:
                time.sleep(0.05)   # every worker has finished
            pid = os.fork()
            if pid == 0:
                status = 0
                for _ in range(2):
                    try:
                        next(it)
                        status = 3
                    except RuntimeError as e:
                        if "belongs to the process that created it" not in str(e):
                            status = 4
                del it
                gc.collect()
                # An iterator the child makes is the child's, and its own child's next raises.
                fresh = m.cdist_above_threshold(few, few, scorer=1, threshold=0.0,
                                                cpu_count=workers)
                next(fresh)
                grandchild = os.fork()
                if grandchild == 0:
                    signal.alarm(20)   # a hang ends the grandchild
                    try:
                        next(fresh)
                        os._exit(3)
                    except RuntimeError:
                        os._exit(0)
                _, code = os.waitpid(grandchild, 0)
                if code != 0 or 1 + sum(1 for _ in fresh) != 6:
                    status = 5
                os._exit(status)
            deadline = time.monotonic() + 20
            while True:
                done, code = os.waitpid(pid, os.WNOHANG)
                if done:
                    break
                if time.monotonic() > deadline:
                    os.kill(pid, signal.SIGKILL)
                    os.waitpid(pid, 0)
                    raise AssertionError("the child hung")
                time.sleep(0.01)
            assert os.WIFEXITED(code) and os.WEXITSTATUS(code) == 0, code
            assert 1 + sum(1 for _ in it) == expected
            del it
            gc.collect()
print("ok")
"""


def test_a_forked_childs_iterator_raises_and_the_parents_goes_on(m):
    # The child never joins its copies of the parent's workers, by design: the thread
    # sanitizer would report them as leaked threads when it exits.
    options = os.environ.get("TSAN_OPTIONS", "")
    # The child starts threads of its own, which the sanitizer allows after a fork only when
    # told to.
    env = dict(os.environ, TSAN_OPTIONS=f"{options}:report_thread_leaks=0:die_after_fork=0"
               .lstrip(":"))
    # Each bar is closed once, by the parent that owns the search.
    assert run(m, FORK_SCRIPT, env=env) == ["closed in parent"] * 4 + ["ok"]


# Workers that run out of memory: the process fills its address space to a little above what it
# uses, then calls. Each call either succeeds with the right answer or raises MemoryError (or
# the RuntimeError of a thread that could not start); the workers are joined and the next call
# works. The headroom varies so that the failure lands at different allocations.
WORKER_MEMORY_SCRIPT = """
words = [bytes([97 + i % 3]) * (i % 9) for i in range(64)]
calls = {
    "threshold": lambda: sorted(m.cdist_above_threshold(words, words, scorer=1, threshold=0.5,
                                                        cpu_count=2)),
    "top_k": lambda: sorted(m.cdist_top_k(words, words, scorer=1, k=10, cpu_count=2)),
    "cdist": lambda: m.cdist(words, words, scorer=1, cpu_count=2).tolist(),
    "cdist_int": lambda: m.cdist(words, words[::-1], scorer=0, cpu_count=4).tolist(),
}
outcomes = set()
for name, call in calls.items():
    expected = call()
    for headroom in (0, 1 << 14, 1 << 16, 1 << 18, 1 << 20, 1 << 22):
        limit_address_space(status("VmSize") + headroom)
        hog = []
        try:
            while True:
                hog.append(bytes(200))
        except MemoryError:
            pass
        try:
            got = call()
            outcome = "ok"
        except MemoryError:
            outcome = "MemoryError"
        except RuntimeError as e:
            outcome = "RuntimeError"
            assert "Resource temporarily unavailable" in str(e), e
        del hog
        unlimit_address_space()
        if outcome == "ok":
            assert got == expected
        outcomes.add(outcome)
        assert call() == expected
print("MemoryError" in outcomes or "RuntimeError" in outcomes)
"""


@needs_plain_allocator
def test_a_worker_out_of_memory_is_reported_and_the_next_call_works(m):
    assert run(m, WORKER_MEMORY_SCRIPT, timeout=300) == ["True"]


# What a generator of inputs raises while the input is frozen: an interrupt, an exit request or
# any other exception that is not an Exception, and MemoryError, reach the caller as themselves;
# an ordinary failure becomes the function's NotImplementedError, with the failure as its cause.
SNAPSHOT_ERRORS_SCRIPT = """
class Interrupt(BaseException):
    pass


calls = {
    "cdist": lambda q, t: m.cdist(q, t, scorer=0),
    "cdist_top_k": lambda q, t: m.cdist_top_k(q, t, scorer=1, k=2),
    "cdist_above_threshold": lambda q, t: list(m.cdist_above_threshold(q, t, scorer=1,
                                                                      threshold=0.5)),
}


def failing(error):
    yield b"ab"
    yield "ac"
    raise error


for name, call in calls.items():
    for side in ("queries", "targets"):
        def run(inputs):
            return call(inputs, [b"ab"]) if side == "queries" else call([b"ab"], inputs)

        for error in (KeyboardInterrupt("k"), SystemExit(3), GeneratorExit("g"), Interrupt("i"),
                      MemoryError("m")):
            try:
                run(failing(error))
            except BaseException as e:
                assert e is error, (name, side, repr(e))
            else:
                raise AssertionError(f"{name} {side}: nothing raised")
        for inputs, cause in ((failing(ValueError("v")), ValueError), (5, TypeError),
                              (failing(StopIteration("s")), RuntimeError)):
            try:
                run(inputs)
            except NotImplementedError as e:
                assert "byte-compatible" in str(e), e
                assert isinstance(e.__cause__, cause) and e.__suppress_context__, repr(e.__cause__)
            else:
                raise AssertionError(f"{name} {side}: nothing raised")
        # An item that is not byte-compatible has no cause to show.
        try:
            run(iter([b"ab", 7]))
        except NotImplementedError as e:
            assert e.__cause__ is None and e.__context__ is None
        else:
            raise AssertionError(f"{name} {side}: nothing raised")
    assert call([b"ab"], iter([b"ab", "ab"])) is not None
print("ok")
"""


def test_an_inputs_interrupt_or_memory_error_reaches_the_caller(m):
    assert run(m, SNAPSHOT_ERRORS_SCRIPT) == ["ok"]


# A long plain list frozen with little address space left: its tuple cannot be made, and the
# caller learns so as MemoryError (or, for the functions that start threads, as the RuntimeError
# of a thread that could not start), never as NotImplementedError. The headroom grows from none
# until the call succeeds, in a process that has made no such tuple yet (a freed one would serve
# the next).
SNAPSHOT_MEMORY_SCRIPT = """
words = [bytes([97 + i % 26, 97 + i % 7]) for i in range(300_000)]
call = {
    "cdist": lambda: m.cdist(words, [b"ab"], scorer=0).tolist(),
    "cdist_top_k": lambda: m.cdist_top_k(words, [b"ab"], scorer=1, k=2),
    "cdist_above_threshold": lambda: sum(1 for _ in m.cdist_above_threshold(
        [b"ab"], words, scorer=1, threshold=0.9)),
}[args[0]]
failures = set()
for headroom in range(0, 64 << 20, 256 << 10):
    limit_address_space(status("VmSize") + headroom)
    try:
        got = call()
        break
    except MemoryError:
        failures.add("MemoryError")
    except RuntimeError as e:
        assert "Resource temporarily unavailable" in str(e), e
    finally:
        unlimit_address_space()
assert "MemoryError" in failures and got == call()
print("ok")
"""


@needs_plain_allocator
@pytest.mark.parametrize("name", ["cdist", "cdist_top_k", "cdist_above_threshold"])
def test_a_snapshot_out_of_memory_is_a_memory_error(m, name):
    assert run(m, SNAPSHOT_MEMORY_SCRIPT, name) == ["ok"]


# The collector clears a threshold iterator whose bar's close hands the iterator on: to a new
# thread or to a loop on the same thread. The clear closes the iterator first, so whoever
# iterates it meanwhile finds it exhausted; nothing frees the search under them. MALLOC_PERTURB_
# fills freed memory, so that a use after free shows.
COLLECTOR_CLEAR_SCRIPT = """
words = [bytes([97 + i % 5]) * (i % 7) for i in range(300)]
threads, drained = [], []


class Bar:
    def __init__(self, how):
        self.how = how

    def update(self, units):
        pass

    def close(self):
        it = self.it
        if self.how == "thread":
            threads.append(threading.Thread(target=lambda: drained.append(sum(1 for _ in it))))
            threads[-1].start()
        else:
            drained.append(sum(1 for _ in it))


cleared = 0
for how in ("thread", "same thread"):
    for workers in (1, 2):
        for _ in range(20):
            b = Bar(how)
            gc.collect()
            gc.freeze()
            b.it = it = m.cdist_above_threshold(words, words, scorer=1, threshold=0.0,
                                                cpu_count=workers, tqdm=lambda total: b)
            next(it)
            gc.collect()
            gc.unfreeze()   # the iterator now comes before the bar in the collector's order
            del it, b
            gc.collect()
            for thread in threads:
                thread.join()
            threads.clear()
        cleared += len(drained)
        assert drained == [0] * len(drained), drained
        drained.clear()
assert cleared > 0
print("ok")
"""


def test_a_collector_clear_never_frees_a_search_in_use(m):
    env = dict(os.environ, MALLOC_PERTURB_="165")
    assert run(m, COLLECTOR_CLEAR_SCRIPT, env=env) == ["ok"]


# A progress hook that forks: in the bar's constructor or in an update. The child's copy of the
# call raises RuntimeError (or the hook's own error, when it raises one in the child) without
# waiting for the workers, which are the parent's threads; an alarm ends a child that hangs. The
# parent's call goes on and returns everything.
FORK_IN_HOOK_SCRIPT = """
words = [bytes([97 + i % 5]) * (i % 7) for i in range(150)]
parent = os.getpid()


class Bar:
    def __init__(self, total, fork_at, then):
        self.calls, self.fork_at, self.then = 0, fork_at, then
        if fork_at == 0:
            self.fork()

    def fork(self):
        if os.fork() == 0:
            signal.alarm(10)
            if self.then is not None:
                raise self.then

    def update(self, units):
        self.calls += 1
        if self.calls == self.fork_at:
            self.fork()

    def close(self):
        pass


calls = {
    "cdist": lambda workers, bar: m.cdist(words, words, scorer=1, cpu_count=workers,
                                          tqdm=bar).tolist(),
    # Which of equal scores the heaps keep depends on the workers' order: the scores do not.
    "cdist_top_k": lambda workers, bar: sorted(hit[0] for hit in m.cdist_top_k(
        words, words, scorer=1, k=50, cpu_count=workers, tqdm=bar)),
    "cdist_above_threshold": lambda workers, bar: sorted(m.cdist_above_threshold(
        words, words, scorer=1, threshold=0.5, cpu_count=workers, tqdm=bar)),
}
for name, call in calls.items():
    for workers in (1, 2):
        expected = call(workers, None)
        for fork_at in (0, 3):
            for then in (None, KeyError("child"), KeyboardInterrupt("child"),
                         StopIteration("child")):
                try:
                    outcome = ("ok", call(workers, lambda total: Bar(total, fork_at, then))
                               == expected)
                except BaseException as e:
                    if then is None:
                        right = (type(e) is RuntimeError and "belongs to the process that" in str(e)
                                 and "forked child" in str(e))
                    elif (isinstance(then, StopIteration) and fork_at > 0
                          and name == "cdist_above_threshold"):
                        # From the iterator, a hook's StopIteration arrives as RuntimeError.
                        right = type(e) is RuntimeError and e.__cause__ is then
                    else:
                        right = e is then
                    outcome = ("raised", right)
                if os.getpid() != parent:
                    os._exit(0 if outcome == ("raised", True) else 3)
                assert outcome == ("ok", True), (name, workers, fork_at, outcome)
                _, code = os.waitpid(-1, 0)
                assert os.WIFEXITED(code) and os.WEXITSTATUS(code) == 0, (name, workers, fork_at,
                                                                         then, code)
print("ok")
"""


def test_a_child_forked_by_a_progress_hook_raises_and_the_parent_goes_on(m):
    options = os.environ.get("TSAN_OPTIONS", "")
    env = dict(os.environ, TSAN_OPTIONS=f"{options}:report_thread_leaks=0:die_after_fork=0"
               .lstrip(":"))
    assert run(m, FORK_IN_HOOK_SCRIPT, env=env) == ["ok"]
