#!/usr/bin/env python3
"""Finds device-register accesses that bypass the register-access helpers.

Kit code reaches registers only through HW_RD/WR_* and RGL_REG32_* (which the
simulation build routes to the device simulator). This check flags, outside
the helpers' own header:
  * casts to volatile pointers, e.g. *(volatile uint32_t *)addr
  * member accesses through a register-block pointer (a variable declared with
    an RGL_..Regs type) that are not taking the member's address.
Usage: check_register_access.py <dir>...   (exit status 1 if anything is found)
"""
import re
import sys
from pathlib import Path

ALLOWED = {"hw_access.h"}
VOLATILE_CAST = re.compile(r"\(\s*(?:const\s+)?volatile\s+(?:const\s+)?\w+\s*\*\s*\)")
REGS_DECL = re.compile(r"\bRGL_\w+Regs\s*\*\s*(?:const\s+)?(\w+)")
COMMENT = re.compile(r"//.*?$|/\*.*?\*/", re.S | re.M)


def strip_comments(text):
    return COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def check(path):
    text = strip_comments(path.read_text(errors="replace"))
    problems = []
    lines = text.split("\n")
    for n, line in enumerate(lines, 1):
        if VOLATILE_CAST.search(line):
            problems.append((n, "cast to a volatile pointer (a register address used as memory)"))
    names = set(REGS_DECL.findall(text))
    for name in names:
        member = re.compile(r"(?<![&\w])(\(?\s*)" + re.escape(name) + r"\s*->\s*\w+")
        for n, line in enumerate(lines, 1):
            for m in member.finditer(line):
                before = line[: m.start()].rstrip()
                if before.endswith("&"):
                    continue
                problems.append((n, f"register block '{name}' accessed directly"))
    return problems


def main(argv):
    found = 0
    for root in argv[1:]:
        for path in sorted(Path(root).rglob("*")):
            if path.suffix not in {".c", ".cpp", ".h"} or path.name in ALLOWED:
                continue
            for n, what in check(path):
                print(f"{path}:{n}: {what}")
                found += 1
    if found:
        print(f"{found} direct register access(es) found; use the register-access helpers")
        return 1
    print("no direct register accesses")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
