"""The machine's share of time that tests hold (machine.py), as two test commands
would use it side by side: tests that hold a unit each run together while units
are free, a test that holds them all runs alone, and one that waits for all is
not kept waiting by tests that keep arriving.
Usage: python3 -m tests.harness.machine_test"""
import os
import subprocess
import sys
import tempfile
import time

from .run import fail, main

# A test that holds its share for a while, and says when it held it.
HOLDER = """
import sys, time
from tests.harness import machine
with machine.share():
    start = time.monotonic()
    time.sleep(float(sys.argv[1]))
    print(start, time.monotonic())
"""


def holder(folder, units, seconds):
    env = dict(os.environ, ZORIVEK_MACHINE=folder, ZORIVEK_UNITS=units)
    return subprocess.Popen([sys.executable, "-c", HOLDER, str(seconds)], env=env, stdout=subprocess.PIPE,
                            text=True, cwd=os.path.dirname(os.path.dirname(os.path.dirname(__file__))))


def held(process):
    out, _ = process.communicate(timeout=60)
    if process.returncode != 0:
        fail("a holder failed with status %d" % process.returncode)
    start, end = map(float, out.split())
    return start, end


def overlap(first, second):
    return min(first[1], second[1]) - max(first[0], second[0])


def machine_of(units):
    folder = tempfile.mkdtemp(prefix="zorivek-machine-")
    for unit in range(units):
        open(os.path.join(folder, "unit-%d" % unit), "w").close()
    return folder


def test():
    # Each row: what is asked of a machine of so many units, one after another as
    # started (units, seconds held, delay before the next starts), and which pairs
    # must run at once (True) or never do (False).
    rows = [
        ("two tests of a unit on two units run at once", 2, [("1", 1.0, 0.1), ("1", 1.0, 0)], {(0, 1): True}),
        ("a third waits for a unit", 2, [("1", 1.0, 0.1), ("1", 1.0, 0.1), ("1", 0.5, 0)],
         {(0, 1): True, (0, 2): False, (1, 2): False}),
        ("a test that needs the machine waits for the others, and they for it", 4,
         [("1", 1.0, 0.1), ("all", 1.0, 0.1), ("1", 0.5, 0)], {(0, 1): False, (1, 2): False}),
        ("two tests of two units on four run at once", 4, [("2", 1.0, 0.1), ("2", 1.0, 0)], {(0, 1): True}),
        ("a third of two waits", 4, [("2", 1.0, 0.1), ("2", 1.0, 0.1), ("2", 0.5, 0)],
         {(0, 1): True, (0, 2): False, (1, 2): False}),
    ]
    for name, units, started, pairs in rows:
        folder = machine_of(units)
        processes = []
        for wanted, seconds, delay in started:
            processes.append(holder(folder, wanted, seconds))
            time.sleep(delay)
        spans = [held(process) for process in processes]
        for (first, second), together in pairs.items():
            shared = overlap(spans[first], spans[second]) > 0.2
            if shared != together:
                fail("%s: tests %d and %d %s" % (name, first, second, "ran apart" if together else "ran at once"))

    # Tests of a unit arriving one after another, each before the last has ended,
    # could keep both units busy for ever: the test that needs them all goes before
    # every test that comes after it, once the ones already running are done.
    folder = machine_of(4)
    running = [holder(folder, "1", seconds) for seconds in (0.6, 1.0, 1.4)]
    time.sleep(0.3)
    whole = holder(folder, "all", 0.2)
    time.sleep(0.2)
    stream = []
    for _ in range(8):
        stream.append(holder(folder, "1", 0.6))
        time.sleep(0.2)
    whole_span = held(whole)
    later = [held(process) for process in stream]
    for process in running:
        held(process)
    before = sum(span[0] < whole_span[0] for span in later)
    if before:
        fail("%d tests that came after the one that needs the whole machine ran before it" % before)
    if any(overlap(span, whole_span) > 0 for span in later):
        fail("a test of a unit ran beside the one that needs the whole machine")

    # Without the machine's folder a test runs at once, holding nothing.
    os.environ.pop("ZORIVEK_MACHINE", None)
    from . import machine
    with machine.share():
        pass
    print("units shared, held alone, and a test that needs them all let in")


if __name__ == "__main__":
    main(test)
