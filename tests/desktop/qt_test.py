"""Qt Test functions that need a real desktop rather than the offscreen platform,
run on the X server of one of the harness's desktops, with its window manager.
Usage: python3 -m tests.desktop.qt_test TEST_PROGRAM DESKTOP FUNCTION..."""
import subprocess
import sys

from ..harness.desktop import Desktop
from ..harness.run import fail, main


def test(program, desktop_name, *functions):
    with Desktop(desktop_name) as desktop:
        done = subprocess.run([program, *functions], env=dict(desktop.env, QT_QPA_PLATFORM="xcb"),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        sys.stdout.write(done.stdout)
        sys.stderr.write(done.stderr)
        if done.returncode != 0:
            fail("%s failed on %s with status %d" % (program, desktop_name, done.returncode))
        # A function that skips here proves nothing, unless the desktop itself
        # offers nothing to prove: a manager that tells the frame in advance
        # (Debian 13's fluxbox) leaves no window holding the server.
        skipped = [line for line in done.stdout.splitlines() if line.startswith("SKIP")]
        if any("tells the frame in advance" not in line for line in skipped):
            fail("%s skipped on %s" % (program, desktop_name))
    print("%s on %s: %s" % (program, desktop_name, ", ".join(functions)))


if __name__ == "__main__":
    main(test)
