"""Left alone, the game takes no CPU and does not wake up: no timers, no polling.
Usage: python3 -m tests.desktop.idle_test ZORIVEK CLOSE_WINDOW"""
import time

from ..harness.desktop import Desktop
from ..harness.run import cpu_ticks, fail, main


def wakeups(pid):
    for line in open("/proc/%d/status" % pid):
        if line.startswith("voluntary_ctxt_switches"):
            return int(line.split()[1])
    fail("no context switches in /proc")


def test(path, close_helper):
    with Desktop() as desktop:
        game = desktop.start_game(path)
        pid = game.process.pid
        game.focus()
        time.sleep(1)
        ticks, woken = cpu_ticks(pid), wakeups(pid)
        time.sleep(3)
        ticks, woken = cpu_ticks(pid) - ticks, wakeups(pid) - woken
        if ticks > 1:
            fail("idle for 3 s, the game used %d CPU ticks" % ticks)
        if woken > 3:
            fail("idle for 3 s, the game woke up %d times" % woken)
        game.close_window(close_helper)
        game.expect_exit(0)
    print("idle test passed: %d ticks, %d wake-ups in 3 s" % (ticks, woken))


if __name__ == "__main__":
    main(test)
