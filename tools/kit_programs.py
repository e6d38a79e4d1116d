#!/usr/bin/env python3
"""The example programs, for ./kit: their list and how to run one like its test.

    kit_programs.py list                  every program with a one-line description
    kit_programs.py names                 the program names, one a line
    kit_programs.py run BUILD NAME ARG... run BUILD's program NAME the way its test
                                          does (verdict, streams, host files),
                                          with ARG... after the test's options

A program's description is the first sentence of the opening comment of the
first source its kit_example() or kit_program() call names. How its test runs it is written
by the build into BUILD/programs/NAME.run (one "key=value" a line).
"""
import os
import re
import shutil
import signal
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CALL = re.compile(r"kit_(?:example|program)\(\s*(\w+)(.*?)\)\s*$", re.S | re.M)


def programs():
    """(name, description) of every example program, by name."""
    found = {}
    for folder, _dirs, files in os.walk(os.path.join(ROOT, "examples")):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for match in CALL.finditer(text):
            name, rest = match.group(1), match.group(2)
            sources = re.search(r"SOURCES\s+(\S+)", rest)
            found[name] = describe(os.path.join(folder, sources.group(1))) if sources else ""
    return sorted(found.items())


def describe(source):
    try:
        with open(source, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return ""
    comment = re.match(r"\s*/\*(.*?)\*/", text, re.S)
    if comment:
        lines = [line.strip().lstrip("*").strip() for line in comment.group(1).splitlines()]
    else:
        lines = [line[2:].strip() for line in re.match(r"\s*((?://[^\n]*\n)*)", text).group(1).splitlines()]
    paragraph = " ".join(lines).strip().split("  ")[0]
    sentence = re.split(r"(?<=[.!?])\s", paragraph)[0].strip()
    return sentence if len(sentence) <= 100 else sentence[:97] + "..."


def print_list(out):
    items = programs()
    width = max(len(name) for name, _ in items)
    for name, text in items:
        out.write(f"  {name:<{width}}  {text}\n")


def run(build, name, args):
    spec_path = os.path.join(build, "programs", name + ".run")
    try:
        with open(spec_path, encoding="utf-8") as f:
            spec = [line.rstrip("\n").split("=", 1) for line in f if "=" in line]
    except OSError:
        sys.stderr.write(f"kit: {name} has no run description ({spec_path}); build it first\n")
        return 64
    program = next(v for k, v in spec if k == "program")
    options = [v for k, v in spec if k == "arg"]
    host_files = next((v for k, v in spec if k == "host_files"), None)
    cwd = None
    if host_files:
        # A fresh copy of the program's host files, as its test gets: the
        # program reads and writes ../../../testBench from its folder.
        root = os.path.join(build, "run", name)
        shutil.rmtree(root, ignore_errors=True)
        shutil.copytree(host_files, os.path.join(root, "testBench"))
        cwd = os.path.join(root, "build", "sim", name)
        os.makedirs(cwd)
        sys.stderr.write(f"kit: host files of {name} laid out in {root}/testBench\n")
    if cwd:
        os.chdir(cwd)
    os.execv(program, [program] + options + args)


def main(argv):
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, into a pager or head
    if len(argv) >= 2 and argv[1] == "list":
        print_list(sys.stdout)
        return 0
    if len(argv) >= 2 and argv[1] == "names":
        for name, _ in programs():
            print(name)
        return 0
    if len(argv) >= 4 and argv[1] == "run":
        return run(os.path.abspath(argv[2]), argv[3], argv[4:])
    sys.stderr.write(__doc__)
    return 64


if __name__ == "__main__":
    sys.exit(main(sys.argv))
