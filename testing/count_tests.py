#!/usr/bin/env python3
"""Counts the test cases of the last CTest run in a build folder.

    count_tests.py <build dir>   prints "<passed> <failed>"

A CTest test counts as one case, except a test program on the emulated core
that ends with its runner's summary line "N passed, N failed": it counts as
its N and N cases (at least one failed case when the program failed, for
instance by a fault or a time limit, before its summary). Exits with status 1
when the log is missing or unreadable.
"""
import pathlib
import re
import sys

TEST_START = re.compile(r"^\d+/\d+ Testing: (.+)$", re.M)
OUTPUT = re.compile(r"^Output:\n-+\n(.*?)^<end of output>$", re.M | re.S)
SUMMARY = re.compile(r"^(\d+) passed, (\d+) failed$", re.M)


def count(log: str) -> tuple[int, int]:
    passed = failed = 0
    starts = list(TEST_START.finditer(log))
    for i, start in enumerate(starts):
        end = starts[i + 1].start() if i + 1 < len(starts) else len(log)
        block = log[start.start():end]
        output = OUTPUT.search(block)
        ok = "\nTest Passed." in block
        summaries = SUMMARY.findall(output.group(1)) if output else []
        if summaries:
            p, f = (int(n) for n in summaries[-1])
        else:
            p, f = (1, 0) if ok else (0, 1)
        if not ok and f == 0:
            f = 1
        passed += p
        failed += f
    return passed, failed


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    path = pathlib.Path(sys.argv[1]) / "Testing" / "Temporary" / "LastTest.log"
    try:
        log = path.read_text(errors="replace")
    except OSError as error:
        print(f"count_tests: {error}", file=sys.stderr)
        return 1
    if not TEST_START.search(log):
        print(f"count_tests: no test in {path}", file=sys.stderr)
        return 1
    passed, failed = count(log)
    print(passed, failed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
