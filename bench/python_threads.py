# SPDX-License-Identifier: GPL-3.0-or-later
"""Python threads analysing circuits at once: the analysis runs without the
GIL, so four threads take about a quarter of the time of one after another.

    PYTHONPATH=build/release/python python3 bench/python_threads.py
"""
import concurrent.futures
import pathlib
import time

import mivo

EXAMPLES = pathlib.Path(__file__).resolve().parents[1] / "examples"
CIRCUITS = [mivo.Circuit.read(str(EXAMPLES / name))
            for name in ("BRANCH.MIV", "COUPLER.MIV", "WILKINS.MIV", "STUB.MIV") * 8]


def analyse(circuit):
    return circuit.analyse(points=501)


def best_of(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return min(times)


alone = best_of(5, lambda: [analyse(c) for c in CIRCUITS])
with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
    together = best_of(5, lambda: list(pool.map(analyse, CIRCUITS)))
print(f"{len(CIRCUITS)} analyses of 501 points: one after another {alone * 1e3:.1f} ms, "
      f"4 threads {together * 1e3:.1f} ms, speed-up {alone / together:.2f}")
