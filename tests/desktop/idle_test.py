"""Left alone, the game takes no CPU and does not wake up: no timers, no polling.
Usage: idle_test.py ZORIVEK CLOSE_WINDOW"""
import time

import harness
from harness import Desktop, fail


def cpu_ticks(pid):
    fields = open("/proc/%d/stat" % pid).read().rpartition(")")[2].split()
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("voluntary_ctxt_switches"):
            return int(line.split()[1])
    fail("no context switches in /proc")


def test(game, close_helper):
    with Desktop(game) as desktop:
        pid = desktop.start_game().pid
        desktop.focus(desktop.window)
        time.sleep(1)
        ticks, woken = cpu_ticks(pid), wakeups(pid)
        time.sleep(3)
        ticks, woken = cpu_ticks(pid) - ticks, wakeups(pid) - woken
        if ticks > 1:
            fail("idle for 3 s, the game used %d CPU ticks" % ticks)
        if woken > 3:
            fail("idle for 3 s, the game woke up %d times" % woken)
        desktop.close_window(close_helper)
        desktop.expect_exit(0)
    print("idle test passed: %d ticks, %d wake-ups in 3 s" % (ticks, woken))


if __name__ == "__main__":
    harness.main(test)
