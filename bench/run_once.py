#!/usr/bin/env python3
"""Runs a benchmark program once, so that a benchmark that no longer runs fails the check: each
of its benchmarks at its smallest registered size (the least sum of its arguments), one
iteration, no figure judged. Fails when the program fails, when a benchmark ends with an error
(SkipWithError, which the library's own exit code does not show), or when nothing ran.

Usage: run_once.py PROGRAM"""

import json
import os
import re
import subprocess
import sys
import tempfile

# Parts of a benchmark's name that are settings, not arguments.
SETTINGS = ("min_time", "min_warmup_time", "iterations", "repeats", "threads")


def size(name):
    """The sum of the numeric arguments of a benchmark's name (function/arg/name:arg/...)."""
    total = 0
    for part in name.split("/")[1:]:
        key, _, value = part.rpartition(":")
        if key in SETTINGS:
            continue
        if re.fullmatch(r"-?[0-9]+", value):
            total += int(value)
    return total


def smallest(names):
    """For each function, the first of its benchmarks of the least size, in the listed order."""
    chosen = {}
    for name in names:
        function = name.split("/")[0]
        if function not in chosen or size(name) < size(chosen[function]):
            chosen[function] = name
    return list(chosen.values())


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    # KY_BENCH_ONCE: the least time even where a benchmark registers its own (bench/BenchOnce.h),
    # which its name shows: listed and run alike.
    once = {**os.environ, "KY_BENCH_ONCE": "1"}
    listed = subprocess.run(
        [program, "--benchmark_list_tests=true"], capture_output=True, text=True, check=False, env=once
    )
    if listed.returncode != 0:
        print(listed.stdout + listed.stderr)
        sys.exit(f"{program}: cannot list its benchmarks (exit code {listed.returncode})")
    names = smallest([n for n in listed.stdout.split("\n") if n.strip()])
    if not names:
        sys.exit(f"{program}: registers no benchmark")
    # The filter is a regular expression: each name whole, its metacharacters taken as they are.
    pattern = "^(" + "|".join(re.sub(r"([.\[\]{}()*+?^$|\\])", r"\\\1", n) for n in names) + ")$"
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "runs.json")
        run = subprocess.run(
            [
                program,
                f"--benchmark_filter={pattern}",
                "--benchmark_min_time=0",
                f"--benchmark_out={out}",
                "--benchmark_out_format=json",
            ],
            capture_output=True,
            text=True,
            check=False,
            env=once,
        )
        print(run.stdout + run.stderr)
        if run.returncode != 0:
            sys.exit(f"{program}: exit code {run.returncode}")
        with open(out, encoding="utf-8") as written:
            runs = json.load(written).get("benchmarks", [])
    failed = [f"{r['name']}: {r.get('error_message', '')}" for r in runs if r.get("error_occurred")]
    ran = {r.get("run_name", r["name"]) for r in runs}
    missing = [n for n in names if n not in ran]
    if failed or missing:
        for line in failed:
            print(f"{program}: {line}")
        for name in missing:
            print(f"{program}: {name} did not run")
        return 1
    print(f"{program}: {len(names)} benchmarks ran once: {', '.join(names)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
