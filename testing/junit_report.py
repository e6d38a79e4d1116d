#!/usr/bin/env python3
"""Completes the JUnit report CTest wrote for a build's tests.

    junit_report.py <junit.xml> <suite name> [<test log>]

CTest's report has no suite name, no host name, a class name equal to the
test name and empty failure messages. This names the suite, gives the host,
splits each test name at its last "." into class name and name
("Runner.VerdictThenEnd2": class "Runner", name "VerdictThenEnd2"; a name
without a "." keeps the suite's name as its class) and fills each failure
message: CTest's reason from the test log (the console output of ctest,
"Failed", "Timeout", "Exception: ...") and the first line of the test's output
that says what failed. The report is rewritten in place; one that cannot be
read is left as it is (status 1).
"""
import os
import re
import socket
import sys
import xml.etree.ElementTree as ET

# Characters XML 1.0 does not allow, which test output can hold.
NOT_XML = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]")
# ctest's line for a test that did not pass: "12/40 Test #7: Name ....***Failed  0.12 sec"
REASON = re.compile(r"Test +#\d+: (\S+) \.*\s*\*+(.+?)\s+[0-9.]+ sec\s*$", re.M)
WHAT = (
    # A CMake script's error: the message on the lines after its heading.
    re.compile(r"^CMake Error at [^\n]*:\n\s*(\S[^\n]*)", re.M),
    # GoogleTest: the failed assertion, its place and the line after it.
    re.compile(r"^([^\n]*: Failure\n[^\n]*)", re.M),
    re.compile(r"^(sim: [^\n]*)", re.M),
    re.compile(r"^(\[  FAILED  \][^\n]*)", re.M),
)


def failure_message(reason: str, output: str) -> str:
    what = ""
    for pattern in WHAT:
        found = pattern.search(output)
        if found:
            what = " ".join(found.group(1).split())
            break
    if not what:
        lines = [line.strip() for line in output.splitlines() if line.strip()]
        what = lines[-1] if lines else ""
    message = f"{reason}: {what}" if what else reason
    return message if len(message) <= 300 else message[:297] + "..."


def complete(report: str, suite: str, log: str) -> str:
    root = ET.fromstring(NOT_XML.sub("?", report))
    suites = [root] if root.tag == "testsuite" else root.findall("testsuite")
    reasons = dict(REASON.findall(log))
    for element in suites:
        element.set("name", suite)
        element.set("hostname", socket.gethostname())
        for case in element.iter("testcase"):
            full = case.get("name", "")
            klass, dot, name = full.rpartition(".")
            if dot and klass and name:
                case.set("classname", klass)
                case.set("name", name)
            else:
                case.set("classname", suite)
            for failure in case.iter("failure"):
                if not failure.get("message"):
                    output = case.findtext("system-out") or ""
                    failure.set("message", failure_message(reasons.get(full, "Failed"), output))
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="unicode") + "\n"


def main() -> int:
    if len(sys.argv) not in (3, 4):
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    path, suite = sys.argv[1], sys.argv[2]
    log = ""
    if len(sys.argv) == 4:
        try:
            with open(sys.argv[3], encoding="utf-8", errors="replace") as f:
                log = f.read()
        except OSError:
            pass  # no reasons: failures read "Failed"
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            report = complete(f.read(), suite, log)
    except (OSError, ET.ParseError) as error:
        print(f"junit_report: {path}: {error}", file=sys.stderr)
        return 1
    with open(path + ".new", "w", encoding="utf-8") as f:
        f.write(report)
    os.replace(path + ".new", path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
