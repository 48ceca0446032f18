"""The machine's share of every test that runs on it, whichever release's test
command runs it: the test command on one release and the other release's in its
root run their tests side by side, and the two CTests know nothing of each other.
ZORIVEK_MACHINE names a folder of lock files, one a unit of the machine's time,
seen alike from this machine and from the root; a test holds as many as it needs
while it runs (ZORIVEK_UNITS, else one; "all" for the machine to itself).
Without the folder, a test runs as it is, on its own."""
import contextlib
import fcntl
import os
import random


def units():
    """The unit files of the machine's folder."""
    folder = os.environ.get("ZORIVEK_MACHINE")
    if not folder:
        return []
    return sorted(os.path.join(folder, name) for name in os.listdir(folder) if name.startswith("unit-"))


@contextlib.contextmanager
def share():
    """Holds the test's share of the machine for the length of the block."""
    paths = units()
    if not paths:
        yield
        return
    wanted = os.environ.get("ZORIVEK_UNITS", "1")
    count = len(paths) if wanted == "all" else min(len(paths), int(wanted))
    held = {}
    try:
        with open(os.path.join(os.path.dirname(paths[0]), "gate"), "a") as gate:
            # A test that needs more than a unit gathers them one by one at the gate,
            # which it holds meanwhile: tests arriving after it wait for it, rather
            # than keep it waiting for ever, and no two gatherers wait on each other.
            fcntl.flock(gate, fcntl.LOCK_EX if count > 1 else fcntl.LOCK_SH)
            if count == 1:
                fcntl.flock(gate, fcntl.LOCK_UN)
            while len(held) < count:
                path, unit = _free_unit([path for path in paths if path not in held])
                held[path] = unit
        yield
    finally:
        for unit in held.values():
            unit.close()


def _free_unit(paths):
    """Any of the units that no test holds, else the next one of them to come free,
    waited for in its own queue, where a waiting test is woken as soon as any that
    gathers."""
    for path in paths:
        unit = open(path, "a")
        try:
            fcntl.flock(unit, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return path, unit
        except BlockingIOError:
            unit.close()
    path = random.choice(paths)
    unit = open(path, "a")
    fcntl.flock(unit, fcntl.LOCK_EX)
    return path, unit
