"""Instruction-set discipline and exported symbols of the shipped shared objects."""

import os
import re
import shutil
import subprocess

import pytest

import tarnwick._avx2
import tarnwick._avx10_256
import tarnwick._cpu
import tarnwick._swar

needs_objdump = pytest.mark.skipif(shutil.which("objdump") is None, reason="objdump not installed")
needs_nm = pytest.mark.skipif(shutil.which("nm") is None, reason="nm not installed")

# (module name, shared object) of every installed module, and of the development copy of
# _avx10_256 when the suite runs against one.
SHARED_OBJECTS = [
    pytest.param(m.__name__.rsplit(".", 1)[1], m.__file__, id=m.__name__)
    for m in (tarnwick._avx2, tarnwick._avx10_256, tarnwick._swar, tarnwick._cpu)
]
if os.environ.get("TARNWICK_RELAXED_AVX10"):
    SHARED_OBJECTS.append(
        pytest.param("_avx10_256", os.environ["TARNWICK_RELAXED_AVX10"], id="relaxed _avx10_256")
    )

# Kernel namespaces that may hold vector instructions, per module.
KERNEL_NAMESPACE = {"_avx2": "tarnwick::avx2::", "_avx10_256": "tarnwick::avx10_256::"}


def functions_using(path, register_pattern):
    """Names of the functions whose disassembly mentions a register matching the pattern."""
    out = subprocess.run(
        ["objdump", "-d", "--no-show-raw-insn", "-C", path],
        capture_output=True, text=True, check=True,
    ).stdout
    found = set()
    current = None
    reg = re.compile(register_pattern)
    for line in out.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if head:
            current = head.group(1)
        elif current and reg.search(line):
            found.add(current)
    return found


@needs_objdump
@pytest.mark.parametrize("module", [tarnwick._swar, tarnwick._cpu])
def test_baseline_modules_have_no_wide_registers(module):
    assert functions_using(module.__file__, r"%[yz]mm") == set()


@needs_objdump
def test_avx10_256_never_touches_zmm():
    assert functions_using(tarnwick._avx10_256.__file__, r"%zmm") == set()


@needs_objdump
@pytest.mark.parametrize("module", [tarnwick._avx2, tarnwick._avx10_256])
def test_vector_code_stays_inside_the_kernel_namespace(module):
    name = module.__name__.rsplit(".", 1)[1]
    users = functions_using(module.__file__, r"%[yz]mm|%k[0-7]\b")
    assert {f for f in users if KERNEL_NAMESPACE[name] not in f} == set()


@needs_nm
@pytest.mark.parametrize("name, path", SHARED_OBJECTS)
def test_only_the_init_function_is_exported(name, path):
    # The C++ runtime linked into each module stays out of the dynamic table, so another
    # extension in the process never binds to it.
    out = subprocess.run(
        ["nm", "-D", "--defined-only", path], capture_output=True, text=True, check=True,
    ).stdout
    assert {line.split()[-1] for line in out.splitlines() if line.strip()} == {f"PyInit_{name}"}


@pytest.mark.skipif(shutil.which("readelf") is None, reason="readelf not installed")
@pytest.mark.parametrize("name, path", SHARED_OBJECTS)
def test_thread_local_storage_is_static(name, path):
    # Each thread gets the module's thread-local block (the C++ runtime's exception state among
    # it) when it starts: a worker that runs out of memory can still throw and report it.
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True)
    flags = [line for line in out.stdout.splitlines() if "(FLAGS)" in line]
    assert flags and "STATIC_TLS" in flags[0].split()


@needs_objdump
@pytest.mark.parametrize("name, path", SHARED_OBJECTS)
def test_no_object_of_ours_is_destroyed_at_exit(name, path):
    # Workers of a call on a daemon thread may still run while the process exits and its static
    # objects are destroyed: nothing of ours registers a destructor for that moment.
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-C", path],
                         capture_output=True, text=True, check=True).stdout
    destructors, last = [], None
    for line in out.splitlines():
        loaded = re.search(r"lea .*,%rdi\s+# [0-9a-f]+ <(.*)>$", line)
        if loaded:
            last = loaded.group(1)
        elif re.search(r"\s(call|jmp)\s.*<__cxa_atexit@plt>", line):
            destructors.append(last)
    assert destructors, "no registration found: the disassembly reads differently"
    assert [d for d in destructors if d is None or "tarnwick::" in d] == []
