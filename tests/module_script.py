"""Scripts that run in a subprocess of their own with one backend module loaded as `m`, so that a
crash or a hang fails that case alone."""

import subprocess
import sys
import textwrap

# The script's first lines: the module from its file, whatever the package would import, and the
# script's own arguments in `args`. Ctrl-C raises KeyboardInterrupt, as in an interactive program,
# even where the suite was started with SIGINT ignored (as a background job is).
LOAD_MODULE = """
import importlib.machinery, importlib.util, signal, sys

signal.signal(signal.SIGINT, signal.default_int_handler)

name, path = sys.argv[1:3]
loader = importlib.machinery.ExtensionFileLoader(name, path)
m = importlib.util.module_from_spec(importlib.util.spec_from_file_location(name, path,
                                                                           loader=loader))
loader.exec_module(m)
args = sys.argv[3:]
"""


def start(m, prelude, body, *args, env=None):
    """Starts prelude + body with the module `m` loaded; its output is read as text."""
    script = prelude + textwrap.dedent(body)
    return subprocess.Popen([sys.executable, "-X", "faulthandler", "-c", script, m.__name__,
                             m.__file__, *map(str, args)],
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)


def finish(process, timeout=120):
    """The finished process, with its output."""
    try:
        stdout, stderr = process.communicate(timeout=timeout)
    finally:
        process.kill()
    return subprocess.CompletedProcess(process.args, process.returncode, stdout, stderr)


def output_lines(out):
    """The lines the script printed; it must have exited with status 0."""
    assert out.returncode == 0, (out.returncode, out.stdout, out.stderr)
    return out.stdout.split("\n")[:-1]
