#!/usr/bin/env python3
"""Simulation speed benchmark: virtual time over wall time per example program.

    simspeed.py [--build DIR] [--repeat N] [--compare] [NAME...]

Runs each program of the simulation build (all of them by default) the way
its test does (tools/runprogram), with no typed input, and prints
the virtual time at which the run ended (from the runner's closing line on
standard error), the wall time the run took and their ratio, and the ratio
past start-up: the wall time of the same run stopped at virtual time 0
(--time-limit-ms=0: starting the process, laying out host files) is taken
off first, so a long program shows the speed of its waits. The figures
measure this host, not the kit: nothing fails when a ratio is low.

--repeat N reports the best (shortest) wall time of N runs.
--compare also runs each program with every block stepped
(--set core.skip_waits=0) and prints that wall time and ratio; the exit
status is 1 if a program ends differently (status, virtual time or output).
"""
import argparse
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENDED_AT = re.compile(r"^sim: .* at ([0-9.]+) ms", re.M)


def names(build):
    folder = os.path.join(build, "programs")
    return sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".run"))


def run(build, name, extra):
    start = time.perf_counter()
    done = subprocess.run([os.path.join(ROOT, "tools", "runprogram"), build, name] + extra,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True, check=False)
    wall = time.perf_counter() - start
    ends = ENDED_AT.findall(done.stderr)
    virtual_ms = float(ends[-1]) if ends else None
    return done.returncode, virtual_ms, wall, done.stdout


def best_of(build, name, extra, repeat):
    best = None
    for _ in range(max(1, repeat)):
        result = run(build, name, extra)
        if best is None or result[2] < best[2]:
            best = result
    return best


def ratio(virtual_ms, wall):
    return f"{virtual_ms / (wall * 1000.0):9.1f}" if virtual_ms is not None else f"{'-':>9}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "sim"))
    parser.add_argument("--repeat", type=int, default=1)
    parser.add_argument("--compare", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    header = f"{'program':26} {'status':>6} {'virtual ms':>12} {'wall ms':>8} {'x real':>9} {'past start':>10}"
    if args.compare:
        header += f" {'stepped ms':>10} {'x real':>9}"
    print(header)
    differ = []
    for name in args.names or names(args.build):
        status, virtual_ms, wall, out = best_of(args.build, name, [], args.repeat)
        shown = f"{virtual_ms:12.3f}" if virtual_ms is not None else f"{'-':>12}"
        start_up = best_of(args.build, name, ["--time-limit-ms=0"], args.repeat)[2]
        past = ratio(virtual_ms, wall - start_up) if wall > start_up else f"{'-':>9}"
        line = f"{name:26} {status:6} {shown} {wall * 1000.0:8.0f} {ratio(virtual_ms, wall)} {past:>10}"
        if args.compare:
            s_status, s_virtual, s_wall, s_out = best_of(args.build, name, ["--set", "core.skip_waits=0"], 1)
            line += f" {s_wall * 1000.0:10.0f} {ratio(s_virtual, s_wall)}"
            if (s_status, s_virtual, s_out) != (status, virtual_ms, out):
                line += "  DIFFERS"
                differ.append(name)
        print(line, flush=True)
    if differ:
        print("ended differently with every block stepped: " + " ".join(differ), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
