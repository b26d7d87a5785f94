#!/usr/bin/env python3
"""Median wall time of starting a command and waiting for its end.

usage: tools/time_process.py RUNS COMMAND [ARG...]

Each run is one posix_spawn and waitpid, timed with the monotonic clock; the
command's output goes to /dev/null. Used for the whole-process figures of the
README (run it beside /bin/true started the same way)."""
import os
import statistics
import sys
import time


def main():
    runs = int(sys.argv[1])
    command = sys.argv[2:]
    null = os.open(os.devnull, os.O_WRONLY)
    actions = [(os.POSIX_SPAWN_DUP2, null, 1), (os.POSIX_SPAWN_DUP2, null, 2)]
    times = []
    for _ in range(runs):
        start = time.perf_counter_ns()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        times.append((time.perf_counter_ns() - start) / 1e6)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"{command[0]} ended with status {os.waitstatus_to_exitcode(status)}")
    print(f"median {statistics.median(times):.2f} ms over {runs} runs: {' '.join(command)}")


if __name__ == "__main__":
    main()
