"""Runs every benchmark in this folder (bench_*.py) in turn."""

import pathlib
import runpy
import sys

here = pathlib.Path(__file__).parent
sys.path.insert(0, str(here))
scripts = sorted(here.glob("bench_*.py"))
if not scripts:
    print("no benchmarks yet")
for script in scripts:
    print(f"== {script.name}")
    runpy.run_path(str(script), run_name="__main__")
