"""The interpreter of the leak pass of scripts/sanitize.sh address: room in the leak sanitizer's
thread table first, then NumPy, then the Python suite with the command's arguments."""

import gc
import os
import sys
import threading

# GCC 12's leak sanitizer keeps one entry per thread ever made (entries are never reused), in a
# table that doubles when full. The thread that makes a thread may move the table and unmap the
# old copy, while every other thread reads its own entry there without a lock on each
# allocation: a thread caught reading crashes the sanitizer. Made here, one at a time while no
# other thread runs, 2**k threads leave a table of 2**(k+1) entries with room for 2**k - 1
# more, so it never moves while the suite runs: its process makes about 4,200 threads, and each
# of its subprocesses fewer than the 512 entries of the table's first page.
RESERVED_THREADS = 2**14


def reserve_thread_table(threads):
    for _ in range(threads):
        thread = threading.Thread(target=int)
        thread.start()
        thread.join()
        # join returns before the thread has ended; the next one starts once the kernel has
        # dropped it, so that the sanitizer's entry for it is untouched when the table moves.
        while len(os.listdir("/proc/self/task")) > 1:
            os.sched_yield()


def main():
    reserve_thread_table(RESERVED_THREADS)
    # The threads' objects go, and with them what they left on the interpreter's free lists
    # (a full collection empties those), so NumPy's import allocates as in a fresh interpreter.
    gc.collect()
    # NumPy comes first: the tuples its import keeps then have the stacks scripts/lsan.supp
    # names, whatever the selection.
    import numpy  # noqa: F401
    import pytest
    import tqdm

    # tqdm starts a monitor thread with its first bar, and a disabled bar leaves it running: it
    # would still run at exit, its frames holding objects where the leak checker does not look.
    tqdm.tqdm.monitor_interval = 0
    sys.exit(pytest.main())
