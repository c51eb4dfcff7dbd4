"""Instruction-set discipline of the shipped shared objects."""

import re
import shutil
import subprocess

import pytest

import tarnwick._avx2
import tarnwick._avx10_256
import tarnwick._cpu
import tarnwick._swar

pytestmark = pytest.mark.skipif(shutil.which("objdump") is None, reason="objdump not installed")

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


@pytest.mark.parametrize("module", [tarnwick._swar, tarnwick._cpu])
def test_baseline_modules_have_no_wide_registers(module):
    assert functions_using(module.__file__, r"%[yz]mm") == set()


def test_avx10_256_never_touches_zmm():
    assert functions_using(tarnwick._avx10_256.__file__, r"%zmm") == set()


@pytest.mark.parametrize("module", [tarnwick._avx2, tarnwick._avx10_256])
def test_vector_code_stays_inside_the_kernel_namespace(module):
    name = module.__name__.rsplit(".", 1)[1]
    users = functions_using(module.__file__, r"%[yz]mm|%k[0-7]\b")
    assert {f for f in users if KERNEL_NAMESPACE[name] not in f} == set()
