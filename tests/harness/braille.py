"""A braille display for the run, reached as a real one is: BRLTTY with its
virtual display driver (vr), whose cells come out on a socket in the run's
folder, and the Russian text table; a screen reader writes to it through BrlAPI.
What the display shows is read back from its dots, turned into text by the same
table with BRLTTY's own translator, with the cursor's place; and set beside the
lines that Orca's debug log says it sent (BRAILLE LINE, then VISIBLE: the part
on the display, and the cursor)."""
import collections
import importlib
import os
import re
import secrets
import shutil
import socket
import subprocess
import sys
import threading
import time

from .run import fail, wait_for

TABLE = "ru"
# Eighty cells, as the widest displays have: a cell's whole name fits.
CELLS = 80
# The cursor as all eight dots, blinking every tenth of a second: the phase
# without it shows the cell beneath, and the one with it where it is, whatever
# the letter (a steady cursor of dots 7 and 8 would look like a Latin capital in
# the Russian table).
CURSOR = 0xFF
BLINK = 0.1
PREFERENCES = ("screen-cursor-style=block,blinking-screen-cursor=yes,screen-cursor-visible-time=10,"
               "screen-cursor-invisible-time=10,alert-tunes=no")
# BrlAPI's TCP ports are its base and the number after the host's colon.
BRLAPI_PORT = 4101
# Whom BRLTTY runs as where the test is root: as root it would load the PC
# speaker's and uinput's kernel modules, join the console's groups, take
# capabilities, make missing device files and beep on /dev/tty0. Unprivileged,
# it tries none of that.
NOBODY = 65534

Shown = collections.namedtuple("Shown", "text cursor at")
# A step's reading: what the display showed from its start on, what it shows now
# that it holds still, and the texts that some state of it had to hold.
Reading = collections.namedtuple("Reading", "step states now texts")


def dots_of(cells):
    """The cells of a vr line ("1278|123578| |…"): each a byte, dot n as bit n-1."""
    return tuple(sum(1 << (int(dot) - 1) for dot in cell if dot.isdigit()) for cell in cells.split("|"))


def free_port():
    """A TCP port on 127.0.0.1 that nothing listens on now, within BrlAPI's range."""
    while True:
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        if port > BRLAPI_PORT:
            return port


class BrailleDisplay:
    """BRLTTY on the run, with no screen of its own (its screen driver "no": no
    console is read or taken), no speech, its BrlAPI server on 127.0.0.1 with a key
    in the run's folder, its virtual display's socket, log and preferences there
    too; ended with the run. `env` is what a BrlAPI client needs to find it."""

    def __init__(self, run, cells=CELLS):
        if not shutil.which("brltty"):
            fail("no BRLTTY for the braille display: scripts/install-deps.sh installs it")
        self.run = run
        self.cells = cells
        self.folder = os.path.join(run.work, "braille")
        os.mkdir(self.folder)
        key = os.path.join(self.folder, "brlapi.key")
        with open(key, "w") as written:
            written.write(secrets.token_hex(32))
        os.chmod(key, 0o600)
        command = []
        if os.geteuid() == 0:
            # Its folder its own, and the run's folder open to pass through alone.
            os.chmod(run.work, 0o711)
            for path in (self.folder, key):
                os.chown(path, NOBODY, NOBODY)
            command = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups",
                       "--inh-caps=-all", "--bounding-set=-all", "--no-new-privs"]
        self.port = free_port()
        host = "127.0.0.1:%d" % (self.port - BRLAPI_PORT)
        self.socket_path = os.path.join(self.folder, "vr.sock")
        self.log_path = os.path.join(self.folder, "brltty.log")
        self.process = run.spawn(command + [
            "brltty", "--no-daemon", "--braille-driver=vr", "--braille-device=server:" + self.socket_path,
            "--screen-driver=no", "--speech-driver=no", "--text-table=" + TABLE,
            "--api-parameters=host=%s,auth=keyfile:%s" % (host, key),
            "--configuration-file=/dev/null", "--preferences-file=" + os.path.join(self.folder, "prefs"),
            "--override-preferences=" + PREFERENCES, "--updatable-directory=" + self.folder,
            "--writable-directory=" + self.folder, "--message-time=10", "--log-file=" + self.log_path,
            "--log-level=info"],
            log="brltty-output.log")
        self.env = {"BRLAPI_HOST": host, "BRLAPI_AUTH": key}
        self.frames = []
        self.changed = threading.Condition()
        self.texts = {}
        wait_for("BRLTTY's virtual display", self._listening, 20)
        self.connection = socket.socket(socket.AF_UNIX)
        self.connection.connect(self.socket_path)
        self.connection.sendall(b"cells %d\n" % cells)
        threading.Thread(target=self._read, daemon=True).start()
        # BRLTTY greets with its name and version, a tenth of a second (its
        # message time): a client's lines wait behind its messages.
        wait_for("BRLTTY's greeting on the display", lambda: self.frames, 20)
        self._check_api()
        run.on_close(self.close)

    def _listening(self):
        if self.process.poll() is not None:
            fail("BRLTTY ended with status %d: %s" % (self.process.returncode, self.log()[-2000:]))
        return os.path.exists(self.socket_path)

    def log(self):
        return open(self.log_path, errors="replace").read() if os.path.exists(self.log_path) else ""

    def _check_api(self):
        """A BrlAPI client, as the screen reader will be, gets in with the key,
        and finds the display's size: the port is BRLTTY's."""
        # Here alone: tests with no display run where BrlAPI's binding is missing.
        brlapi = importlib.import_module("brlapi")
        try:
            client = brlapi.Connection(self.env["BRLAPI_HOST"].encode(), self.env["BRLAPI_AUTH"].encode())
        except brlapi.ConnectionError as error:
            fail("BrlAPI at %s refused the run's key: %s; BRLTTY's log: %s"
                 % (self.env["BRLAPI_HOST"], error, self.log()[-2000:]))
        try:
            if tuple(client.displaySize) != (self.cells, 1):
                fail("BrlAPI tells a display of %r, not %d cells" % (client.displaySize, self.cells))
        finally:
            client.closeConnection()

    def _read(self):
        for line in self.connection.makefile("rb"):
            found = re.match(rb'Braille "(.*)"', line)
            if found:
                with self.changed:
                    self.frames.append((time.time(), dots_of(found.group(1).decode())))
                    self.changed.notify_all()

    def text(self, dots):
        """Cells as text, through the Russian table, as BRLTTY reads dots typed."""
        if dots not in self.texts:
            patterns = "".join(chr(0x2800 + cell) for cell in dots)
            done = subprocess.run(["brltty-trtxt", "--input-table=" + TABLE, "--output-table=" + TABLE],
                                  input=patterns, capture_output=True, text=True)
            if done.returncode != 0:
                fail("brltty-trtxt failed: " + done.stderr.strip())
            self.texts[dots] = done.stdout.rstrip("\n")
        return self.texts[dots]

    def states(self, since=0.0):
        """What the display has shown from `since` on: (time, cells, cursor) for
        each state, a cursor's blinking folded into one, with the cells as they
        are without it and its cell counted from 1 (0 where none shows)."""
        with self.changed:
            frames = list(self.frames)
        states = []
        for n, (at, dots) in enumerate(frames):
            reading = (dots, 0)
            # A blink: a neighbouring frame the same but for the cursor's cell.
            for _, other in frames[max(n - 1, 0):n] + frames[n + 1:n + 2]:
                differing = [i for i, (a, b) in enumerate(zip(dots, other)) if a != b]
                if len(differing) == 1 and CURSOR in (dots[differing[0]], other[differing[0]]):
                    reading = (dots if dots[differing[0]] != CURSOR else other, differing[0] + 1)
                    break
            if not states or states[-1][1:] != reading:
                states.append((at,) + reading)
        return [state for state in states if state[0] >= since]

    def shown(self, since=0.0):
        """Every state of the display from `since` on, as text: Shown(text, the
        cursor's cell or 0, when it came)."""
        return [Shown(self.text(cells).rstrip(), cursor, at) for at, cells, cursor in self.states(since)]

    def steady(self, seconds=5):
        """The display once it has held still for three blinks: what it shows now."""
        def still():
            states = self.states()
            return states and time.time() - states[-1][0] >= 3 * BLINK and states[-1]
        at, cells, cursor = wait_for("the braille display to hold still", still, seconds)
        return Shown(self.text(cells).rstrip(), cursor, at)

    def read(self, step, since, texts=()):
        """The step's reading, once the display holds still."""
        now = self.steady()
        return Reading(step, self.shown(since), now, list(texts))

    def close(self):
        """Ends BRLTTY while its display is still there: with none, it would wait
        for one to connect and hear no signal."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                sys.stderr.write("BRLTTY did not end on SIGTERM: %s\n" % self.log()[-3000:])
                self.process.kill()
                self.process.wait()
        self.connection.close()


# How long a line may take from Orca's log to the display: BRLTTY shows what a
# client writes at its next update, a few hundredths of a second later.
LATENCY = 0.5


def line_at(lines, shown):
    """The line of Orca's that the display shows: the latest logged before it
    came that it matches, else the latest logged before it came."""
    before = [line for line in lines if line.at <= shown.at]
    for line in reversed(before):
        if shown.at - line.at > LATENCY:
            break
        if line.visible.rstrip() == shown.text and line.cursor == shown.cursor:
            return line
    return before[-1] if before else None


def checked(readings, lines):
    """check's failures, each told as the display's, with what the display showed
    at each step printed."""
    for reading in readings:
        print("%s, on the display: %s" % (reading.step, reading.now.text))
    return ["on the display: " + failure for failure in check(readings, lines)]


def check(readings, lines):
    """Each step's reading set beside the lines that Orca's log says it sent
    (session.braille_lines): the display shows now the line that Orca sent at that
    moment, its cursor where Orca put it; and some state of the step, one that
    Orca sent too, held the step's texts. A list of failures."""
    if not lines:
        return ["Orca's log tells of no line sent to a braille display"]

    def sent(shown):
        line = line_at(lines, shown)
        return line and (line.visible.rstrip(), line.cursor) == (shown.text, shown.cursor)

    failures = []
    for step, states, now, texts in readings:
        if not sent(now):
            line = line_at(lines, now)
            failures.append("%s: the display shows %r, cursor %d; Orca sent %s" % (
                step, now.text, now.cursor, "%r, cursor %d (BRAILLE LINE %r)" % (line.visible, line.cursor, line.text)
                if line else "no line before"))
        if texts and not any(all(text in shown.text for text in texts) and sent(shown) for shown in states + [now]):
            failures.append("%s: the display never showed %r as Orca sent it; it showed %r"
                            % (step, texts, [shown.text for shown in states]))
    return failures
