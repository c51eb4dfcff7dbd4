"""Which backends this processor runs, and which one the package would pick."""

from tarnwick import _cpu

print(f"best backend: {_cpu.detect_best_backend().name}")
for record in _cpu.available_backends():
    if record.compiled:
        state = "available" if record.available else "not available"
        print(f"  {record.name:<16} {state}")
