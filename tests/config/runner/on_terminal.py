#!/usr/bin/env python3
"""Runs a program with a terminal (a pseudo-terminal) as its standard input,
as a person starts it from a shell, and exits with the program's status.

    on_terminal.py [--type TEXT] [--wall-limit S] PROGRAM [ARG...]

TEXT is what the person has typed before the program looks ("\\r" is the
Enter key, "\\n" a line feed); the terminal stays open after it, as a person
who may type more. Standard output and error are the program's own. A
program still running after S seconds of wall time (default 60) is ended:
status 124 and a line saying so.
"""
import os
import select
import signal
import subprocess
import sys
import time


def main(argv):
    text = ""
    wall_limit = 60.0
    while argv and argv[0].startswith("--"):
        if argv[0] == "--type" and len(argv) > 1:
            text = argv[1].replace("\\r", "\r").replace("\\n", "\n")
            argv = argv[2:]
        elif argv[0] == "--wall-limit" and len(argv) > 1:
            wall_limit = float(argv[1])
            argv = argv[2:]
        else:
            print("on_terminal.py: unknown option " + argv[0], file=sys.stderr)
            return 64
    if not argv:
        print(__doc__, file=sys.stderr)
        return 64
    master, slave = os.openpty()
    if text:
        # Typed ahead: the terminal holds it until the program reads.
        os.write(master, text.encode())
    # A group of its own, so that the end after the wall limit reaches the
    # program's own children as well.
    child = subprocess.Popen(argv, stdin=slave, start_new_session=True)
    os.close(slave)
    deadline = time.monotonic() + wall_limit
    while child.poll() is None:
        left = deadline - time.monotonic()
        if left <= 0:
            os.killpg(child.pid, signal.SIGKILL)
            child.wait()
            print("on_terminal.py: still running after %g s of wall time: ended" % wall_limit, file=sys.stderr)
            return 124
        # The terminal's echo and output are taken, so that it never fills.
        ready, _, _ = select.select([master], [], [], min(left, 0.1))
        if ready:
            try:
                os.read(master, 4096)
            except OSError:
                pass
    os.close(master)
    status = child.returncode
    return 128 + -status if status < 0 else status


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    sys.exit(main(sys.argv[1:]))
