"""With no display to show the window on, the game ends at once and says why in
one line, naming what it looked at, and fails.
Usage: python3 -m tests.desktop.start_failure_test ZORIVEK"""
import os
import subprocess
import tempfile
import time

from ..harness.run import PASSED_THROUGH, fail, main

# What the caller's environment holds, and what the line must say of it.
CASES = [
    ({}, "(DISPLAY unset, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset)"),
    ({"DISPLAY": ":999"}, "(DISPLAY=:999, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset)"),
    # A Wayland session has a runtime folder; without one libwayland has its own say.
    ({"WAYLAND_DISPLAY": "wl-none", "XDG_RUNTIME_DIR": "{runtime}"},
     "(DISPLAY unset, WAYLAND_DISPLAY=wl-none, QT_QPA_PLATFORM unset)"),
    ({"QT_QPA_PLATFORM": "xcb"}, "(DISPLAY unset, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM=xcb)"),
]


def test(game):
    runtime = tempfile.TemporaryDirectory()
    for extra, named in CASES:
        env = {name: os.environ[name] for name in PASSED_THROUGH if name in os.environ}
        env.update(HOME="/nonexistent", LC_ALL="C.UTF-8")
        env.update({name: value.format(runtime=runtime.name) for name, value in extra.items()})
        started = time.monotonic()
        done = subprocess.run([game], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=10)
        elapsed = time.monotonic() - started
        said = done.stderr.splitlines()
        case = " ".join(sorted(extra)) or "an empty environment"
        if done.returncode != 1:
            fail("with %s: status %d, not 1" % (case, done.returncode))
        if elapsed > 5:
            fail("with %s: took %.1f s to give up" % (case, elapsed))
        if said != ["zorivek: found no display to open the window on " + named]:
            fail("with %s, the game said:\n%s" % (case, done.stderr))
    print("no-display test passed: %d settings, one line each" % len(CASES))


if __name__ == "__main__":
    main(test)
