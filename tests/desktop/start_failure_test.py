"""Where the game cannot open its window, it ends at once with status 1 and says
why, naming what it looked at: with no display named, that it found none, in one
line; with a display named (one where no server listens, one whose X server
refuses it) or a platform plugin that cannot load, that the window could not be
opened, the toolkit's own words on what went wrong after that line.
Usage: python3 -m tests.desktop.start_failure_test ZORIVEK"""
import os
import secrets
import struct
import subprocess
import time

from ..harness.display import XDisplay
from ..harness.run import PASSED_THROUGH, Run, fail, main

NO_DISPLAY = "zorivek: found no display to open the window on (%s)"
NOT_OPENED = "zorivek: could not open the window (%s); the toolkit said:"
# What the X library itself prints, before the game hears of it, when a server
# refuses the connection.
X_LIBRARY_SAYS = {"", "Authorization required, but no authorization protocol specified"}

# What the caller's environment holds, the line the game must say, and what the
# toolkit's messages after it must tell, in order (None: no message follows).
CASES = [
    ({}, NO_DISPLAY % "DISPLAY unset, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset", None),
    ({"QT_QPA_PLATFORM": "xcb"}, NO_DISPLAY % "DISPLAY unset, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM=xcb", None),
    ({"DISPLAY": "{absent}"}, NOT_OPENED % "DISPLAY={absent}, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset",
     ["could not connect to display {absent}"]),
    # A Wayland session has a runtime folder; without one libwayland has its own say.
    ({"WAYLAND_DISPLAY": "wl-none", "XDG_RUNTIME_DIR": "{runtime}"},
     NOT_OPENED % "DISPLAY unset, WAYLAND_DISPLAY=wl-none, QT_QPA_PLATFORM unset",
     ['Qt platform plugin "wayland"']),
    ({"DISPLAY": "{refusing}"}, NOT_OPENED % "DISPLAY={refusing}, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM unset",
     ["could not connect to display {refusing}"]),
    # On a display that would take it.
    ({"DISPLAY": "{refusing}", "XAUTHORITY": "{cookie}", "QT_QPA_PLATFORM": "nosuch"},
     NOT_OPENED % "DISPLAY={refusing}, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM=nosuch",
     ['Could not find the Qt platform plugin "nosuch"']),
    ({"QT_QPA_PLATFORM": "nosuch"}, NOT_OPENED % "DISPLAY unset, WAYLAND_DISPLAY unset, QT_QPA_PLATFORM=nosuch",
     ['Could not find the Qt platform plugin "nosuch"']),
]


def write_cookie(path):
    """An authority file whose one cookie is good for any display of this machine:
    the server's number is known only once it runs."""
    def field(data):
        return struct.pack(">H", len(data)) + data
    family_wild = 0xFFFF
    with open(path, "wb") as file:
        file.write(struct.pack(">H", family_wild) + field(b"") + field(b"") + field(b"MIT-MAGIC-COOKIE-1")
                   + field(secrets.token_bytes(16)))


def start_refusing_server(run):
    """An X server that takes only clients with its cookie; its display and cookie."""
    cookie = os.path.join(run.work, "cookie")
    write_cookie(cookie)
    run.env["XAUTHORITY"] = cookie
    display = XDisplay(run, ["-auth", cookie]).name
    # Refused without the cookie, and so for that alone.
    for authority, refused in ((cookie, False), ("/nonexistent", True)):
        env = {"PATH": os.environ["PATH"], "DISPLAY": display, "XAUTHORITY": authority}
        if (subprocess.run(["xdpyinfo"], env=env, capture_output=True).returncode != 0) != refused:
            fail("the X server on %s %s a client %s its cookie" % (display, "took" if refused else "refused",
                                                                  "without" if refused else "with"))
    return display, cookie


def absent_display():
    """A display where no X server listens."""
    number = next(n for n in range(999, 2000)
                  if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n))
    return ":%d" % number


def check(game, extra, line, told, values):
    """What went wrong with one setting, else None."""
    env = {name: os.environ[name] for name in PASSED_THROUGH if name in os.environ}
    env.update(HOME="/nonexistent", LC_ALL="C.UTF-8")
    env.update({name: value.format(**values) for name, value in extra.items()})
    line = line.format(**values)
    case = " ".join("%s=%s" % item for item in sorted(env.items()) if item[0] in extra) or "an empty environment"
    started = time.monotonic()
    done = subprocess.run([game], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=10)
    elapsed = time.monotonic() - started
    said = done.stderr.splitlines()
    if done.returncode != 1:
        return "with %s: status %d, not 1" % (case, done.returncode)
    if elapsed > 5:
        return "with %s: took %.1f s to give up" % (case, elapsed)
    if line not in said or any(other not in X_LIBRARY_SAYS for other in said[:said.index(line)]):
        return "with %s, the game did not begin with %r:\n%s" % (case, line, done.stderr)
    after = said[said.index(line) + 1:]
    if told is None:
        return "with %s, the game said more than its line:\n%s" % (case, done.stderr) if after else None
    # In order, each in a message of its own.
    for text in (text.format(**values) for text in told):
        found = next((index for index, message in enumerate(after) if text in message), None)
        if found is None:
            return "with %s, the toolkit's messages do not tell %r:\n%s" % (case, text, done.stderr)
        after = after[found + 1:]
    if "Reinstalling" in done.stderr or done.stderr.count("zorivek:") != 1:
        return "with %s, the game said more than why:\n%s" % (case, done.stderr)
    return None


def test(game):
    with Run() as run:
        refusing, cookie = start_refusing_server(run)
        values = {"runtime": run.env["XDG_RUNTIME_DIR"], "absent": absent_display(), "refusing": refusing,
                  "cookie": cookie}
        failures = [failure for failure in (check(game, *case, values) for case in CASES) if failure]
    if failures:
        fail("\n".join(failures))
    print("no-display test passed: %d settings, each told as it went wrong" % len(CASES))


if __name__ == "__main__":
    main(test)
