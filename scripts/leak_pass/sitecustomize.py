"""Started by every interpreter of the leak pass of scripts/sanitize.sh address, which puts this
folder on PYTHONPATH: the suite's and those of its subprocesses.

NumPy's import makes the float identities of logaddexp and logaddexp2 (-inf) with a reference
too many, so they outlive the ufuncs that hold them and are unreachable at exit. A float's
memory may come from the interpreter's free list, where the leak checker knows only the stack
that first allocated it, so no suppression entry can tell these two from a float that our code
loses. Just before the interpreter shuts down, while the ufuncs still hold them, they are handed
to the leak checker by address to be left out of its report."""

import atexit
import sys


def _ignore_numpy_identities():
    numpy = sys.modules.get("numpy")
    ufunc = getattr(numpy, "ufunc", None)
    if ufunc is None:
        return
    import ctypes

    ignore_object = ctypes.CDLL(None).__lsan_ignore_object
    ignore_object.argtypes = [ctypes.c_void_p]
    for value in list(vars(numpy).values()):
        if isinstance(value, ufunc) and type(value.identity) is float:
            ignore_object(id(value.identity))


atexit.register(_ignore_numpy_identities)
