"""The session of a run: its own D-Bus session bus, the accessibility bus on it,
what the game tells a screen reader over AT-SPI, and Orca, whose speech is read
from speech-dispatcher's log, and its braille display's lines and list of
notifications from its own debug log."""
import collections
import contextlib
import importlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from .braille import BrailleDisplay
from .run import fail, own_processes, wait_for

# What the test's session bus may start on demand: the settings' writer (gsettings)
# and the accessibility bus.
BUS_SERVICES = ("ca.desrt.dconf.service", "org.a11y.Bus.service")


def start_bus(run):
    """A session bus like the desktop's, that starts on demand only the settings'
    writer and the accessibility bus: not the desktop's portals, which a browser
    asks for, and whose document portal would mount a FUSE folder in the run's
    runtime folder and outlive the run. Its socket is in the run's folder, not in
    /tmp, where a killed bus leaves it."""
    services = os.path.join(run.work, "bus-services")
    os.mkdir(services)
    for name in BUS_SERVICES:
        for folder in ("/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services"):
            if os.path.exists(os.path.join(folder, name)):
                shutil.copy(os.path.join(folder, name), services)
                break
    config = os.path.join(run.work, "session.conf")
    with open(config, "w") as conf:
        conf.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                   ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                   "<busconfig><type>session</type><keep_umask/><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>"
                   "<servicedir>%s</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                   "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"
                   % (run.env["TMPDIR"], services))
    bus = run.spawn(["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile", "--print-address=1",
                     "--address=unix:dir=" + run.env["TMPDIR"]], stdout=subprocess.PIPE, log="dbus.log")
    address = bus.stdout.readline().decode().strip()
    if not address:
        fail("the session bus did not start: " + run.log("dbus.log"))
    run.env["DBUS_SESSION_BUS_ADDRESS"] = address


def start_accessibility(run):
    """The accessibility bus and its registry, and the desktop's switch that tells
    toolkits a screen reader listens."""
    run.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], log="atspi-bus.log")
    run.spawn(["/usr/libexec/at-spi2-registryd"], log="registryd.log")
    run.run("gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true")


def accessible_text(node):
    """The text of an AT-SPI node, or None where it has none."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def nodes(node):
    """A node and all below it."""
    stack = [node]
    while stack:
        node = stack.pop()
        if node is not None:
            yield node
            stack.extend(child for child in node)


class AtSpi:
    """The reader's side of the run's accessibility bus: an application by its
    name, its focused control and its dialog's field."""

    def __init__(self, env, application):
        # pyatspi finds the bus through the process's own environment.
        os.environ.update(DISPLAY=env["DISPLAY"], DBUS_SESSION_BUS_ADDRESS=env["DBUS_SESSION_BUS_ADDRESS"])
        self.pyatspi = importlib.import_module("pyatspi")
        self.name = application

    def application(self, seconds=20):
        def find():
            return next((app for app in self.pyatspi.Registry.getDesktop(0)
                         if app is not None and app.name == self.name), None)
        return wait_for(self.name + " on the accessibility bus", find, seconds)

    def focused(self):
        """Name and text of the focused control."""
        for node in nodes(self.application()):
            if node.getState().contains(self.pyatspi.STATE_FOCUSED):
                return node.name, accessible_text(node)
        return None, None

    def _focused(self):
        """The application's focused controls, each as (whether it lies in a web
        page, the node): containers aside, which hold the focus of what they hold."""
        atspi = self.pyatspi
        containers = (atspi.ROLE_APPLICATION, atspi.ROLE_FRAME, atspi.ROLE_FILLER, atspi.ROLE_PANEL,
                      atspi.ROLE_SCROLL_PANE, atspi.ROLE_DOCUMENT_WEB)
        stack = [(self.application(), False)]
        while stack:
            node, in_page = stack.pop()
            try:
                role = node.getRole()
                if node.getState().contains(atspi.STATE_FOCUSED) and role not in containers:
                    yield in_page, node
                children = [child for child in node if child is not None]
            except Exception:
                # Gone while it was read: the focus is on its way.
                continue
            stack.extend((child, in_page or role == atspi.ROLE_DOCUMENT_WEB) for child in children)

    def keyboard_focus(self):
        """Where the application itself says its keys go, as it tells a screen
        reader: its focused control outside any web page, else the page's focused
        element (a page keeps its element's focus while the keys are elsewhere);
        as ("browser" or "page", role, name), None where nothing has the focus."""
        found = {}
        for in_page, node in self._focused():
            found.setdefault("page" if in_page else "browser", (node.getRoleName(), node.name))
        where = next((where for where in ("browser", "page") if where in found), None)
        return (where, *found[where]) if where else None

    def browser_field(self):
        """What the application's focused field outside any web page holds (a
        browser's address field), as it tells a screen reader; None where no such
        field has the focus."""
        for in_page, node in self._focused():
            if not in_page:
                return accessible_text(node)
        return None

    def dialog_field(self):
        """What the field of the dialog on screen holds; None while no dialog shows."""
        atspi = self.pyatspi
        for window in self.application():
            if window is None or window.getRole() != atspi.ROLE_DIALOG \
                    or not window.getState().contains(atspi.STATE_SHOWING):
                continue
            for node in nodes(window):
                if node.getRole() in (atspi.ROLE_TEXT, atspi.ROLE_ENTRY):
                    return accessible_text(node)
        return None


def write_orca_settings(home, **general):
    """Orca's own settings for a player in `home`, over its defaults and those
    written before; before the screen reader starts."""
    folder = os.path.join(home, ".local", "share", "orca")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "user-settings.conf")
    if os.path.exists(path):
        with open(path) as settings:
            general = dict(json.load(settings)["general"], **general)
    with open(path, "w") as settings:
        json.dump({"general": general, "profiles": {"default": {"profile": ["Default", "default"]}},
                   "pronunciations": {}, "keybindings": {}}, settings)


# A player who reads with a display: braille on, uncontracted, as BRLTTY's
# Russian text table writes it (computer braille, a letter a cell); and no mark
# under selected text, whose dots 7 and 8 would turn a Cyrillic letter into
# another in that table (А into the Latin A, Э into a Greek Ό), and a cell's
# letter is selected as Tab enters it.
BRAILLE_SETTINGS = {"enableBraille": True, "enableContractedBraille": False, "brailleSelectorIndicator": 0}


class ScreenReader:
    """Orca on the run's accessibility bus, speaking through speech-dispatcher into
    a log and no sound card: what it says is read from that log. Its own debug
    log is kept too, where it tells how it took each key and each focus, and so
    why one went unsaid; it holds the log's last lines until it ends (end).
    With `braille`, it writes to a braille display too, through BrlAPI: BRLTTY's
    virtual one, whose cells the test reads back (self.braille)."""

    def __init__(self, run, braille=False):
        self.run = run
        home = run.env["HOME"]
        self.speech_log = os.path.join(run.work, "speech")
        os.mkdir(self.speech_log)
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write('LogLevel 5\nLogDir "%s"\nAudioOutputMethod "libao"\n'
                       'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n'
                       % self.speech_log)
        with open(os.path.join(home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        start_accessibility(run)
        env = run.env
        self.braille = None
        if braille:
            self.braille = BrailleDisplay(run)
            write_orca_settings(home, **BRAILLE_SETTINGS)
            env = dict(run.env, **self.braille.env)
        version = re.search(r"(\d+)\.", run.run("orca", "--version"))
        self.version = int(version.group(1)) if version else 0
        self.debug_log = os.path.join(run.work, "orca-debug.log")
        # Orca refuses to start beside any other Orca of its user, the player's own
        # or another run's, and --replace would end those: it runs where it sees
        # only its own processes. The session bus is the run's own, so no Orca of
        # the desktop's is on it.
        command = own_processes(["orca", "--debug-file=" + self.debug_log])
        orca = run.spawn(command, env=env, log="orca.log")
        self.process = orca
        try:
            self._wait_for_speech(orca, "orca.log")
        except Exception:
            if orca.poll() is not None:
                raise
            # Seen once on a fresh machine: Orca never spoke. Show why, and start it
            # again as its user would.
            sys.stderr.write("Orca is silent; starting it again. Its log:\n%s\n" % run.log("orca.log")[-2000:])
            orca.kill()
            orca.wait()
            self.process = run.spawn(command, env=env, log="orca-again.log")
            self._wait_for_speech(self.process, "orca-again.log")

    def _wait_for_speech(self, orca, log):
        """Waits until the screen reader speaks; fails at once, in its own words,
        where it ends first."""
        def heard():
            if orca.poll() is not None:
                fail("Orca ended with status %d before it spoke: %s"
                     % (orca.returncode, self.run.log(log).strip()[-2000:] or "no word in its log"))
            return self.spoken()
        wait_for("the screen reader to speak", heard, 30)

    def spoken(self):
        """What the screen reader has said so far, in order: (text, language) for
        each utterance, with an echoed character as "CHAR x" and an echoed key as
        "KEY x"."""
        path = os.path.join(self.speech_log, "speech-dispatcher.log")
        if not os.path.exists(path):
            return []
        said, language = [], ""
        for line in open(path, errors="replace"):
            found = re.search(r"DATA:\|(.*)", line)
            if not found:
                continue
            data = found.group(1)
            if data.startswith("SET self LANGUAGE "):
                language = data.split()[-1]
            # Orca 48 sends a one-letter key as a KEY command.
            elif data.startswith(("<speak>", "CHAR ", "KEY ")):
                text = re.sub(r"<[^>]*>", "", data).strip()
                if text:
                    said.append((text, language))
        return said

    def wait_until_quiet(self, quiet=1.5):
        """Until the screen reader has said nothing more for `quiet` seconds: the
        rest of what a key made it say."""
        count, until = len(self.spoken()), time.monotonic() + quiet
        while time.monotonic() < until:
            time.sleep(0.2)
            if len(self.spoken()) != count:
                count, until = len(self.spoken()), time.monotonic() + quiet

    def end(self, seconds=20):
        """Ends Orca as its user would, and gives its debug log, whole where Orca
        ends in time: it holds the log's last lines until it ends, and whatever it
        reads must have gone first (a busy browser keeps it past its time-out)."""
        if self.process.poll() is None:
            # Orca is the first process of its namespace, a child of unshare.
            with open("/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)) as children:
                for pid in children.read().split():
                    with contextlib.suppress(OSError):
                        os.kill(int(pid), signal.SIGTERM)
            try:
                self.process.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                sys.stderr.write("Orca did not end within %d s of SIGTERM: its log's last lines may be missing\n"
                                 % seconds)
                self.process.kill()
                self.process.wait()
        return open(self.debug_log, errors="replace").read()


# Orca stamps each key with the time it was pressed, in seconds since the epoch
# (time=; Orca 48: timestamp=). Orca 43 stamps it with the X server's time too
# (timestamp=, in whole milliseconds), which may be any number.
KEY_STAMP = re.compile(r"^\s+(?:time|timestamp)=(\d+\.\d+)$", re.M)


def log_by_step(log, starts):
    """Orca's debug log cut into one piece a step: from the first key event of the
    step (as Orca stamps it, as time.time() counts) on; a step that starts at 0
    from the log's beginning."""
    pieces = [[] for _ in starts]
    step = 0 if starts and starts[0] <= 0 else -1
    for line in log.splitlines():
        found = KEY_STAMP.match(line)
        if found:
            at = float(found.group(1))
            while step + 1 < len(starts) and at >= starts[step + 1]:
                step += 1
        if step >= 0:
            pieces[step].append(line)
    return ["\n".join(piece) for piece in pieces]


# Every line that Orca writes to a braille display, connected or not, it writes to
# its debug log too, on its own clock (the time of day), with the part that fits
# the display and the cursor's cell on it (from 1; 0 for none).
CLOCK = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - ")
BRAILLE_LINE = re.compile(r" - BRAILLE LINE:  '(.*)'$")
VISIBLE = re.compile(r" -      VISIBLE:  '(.*)', cursor=(-?\d+)$")

# A line on the display, and when Orca wrote it (in seconds since the epoch).
BrailleLine = collections.namedtuple("BrailleLine", "at text visible cursor")
# What a step put on the display, and when the player pressed the next step's
# first key (None after the last step).
Display = collections.namedtuple("Display", "lines until")


def braille_lines(log):
    """The lines that Orca put on its braille display, in turn."""
    stamp = KEY_STAMP.search(log)
    near = float(stamp.group(1)) if stamp else time.time()
    lines = []
    for line in log.splitlines():
        clock = CLOCK.match(line)
        if clock:
            # The moment nearest the last one at the time of day that Orca wrote.
            day = time.localtime(near)
            midnight = time.mktime((day.tm_year, day.tm_mon, day.tm_mday, 0, 0, 0, 0, 0, -1))
            at = midnight + int(clock.group(1)) * 3600 + int(clock.group(2)) * 60 + float(clock.group(3))
            near = min((at - 86400, at, at + 86400), key=lambda moment: abs(moment - near))
        text, visible = BRAILLE_LINE.search(line), VISIBLE.search(line)
        if text:
            lines.append(BrailleLine(near, text.group(1), text.group(1), 0))
        elif visible and lines:
            lines[-1] = lines[-1]._replace(visible=visible.group(1), cursor=int(visible.group(2)))
    return lines


def braille_by_step(log, starts):
    """What Orca put on the braille display in each step: cut at the moments that
    log_by_step cuts at, each line by when Orca wrote it. Orca logs a key as it
    handles it, which may be after the game has answered the key and Orca has
    shown the answer."""
    lines = braille_lines(log)
    ends = list(starts[1:]) + [None]
    return [Display([line for line in lines if start <= line.at and (end is None or line.at < end)], end)
            for start, end in zip(starts, ends)]


def notifications(log):
    """Orca's list of notifications, each message as its debug log tells it saved:
    Orca 48 names it; Orca 43 says only that it saved one, the message that it has
    just put on the braille display (scripts/default.py, onShowingChanged)."""
    saved, shown = [], ""
    for line in log.splitlines():
        braille = BRAILLE_LINE.search(line)
        named = re.search(r"NOTIFICATION PRESENTER: Adding '(.*)'\.$", line)
        if braille:
            shown = braille.group(1)
        elif named:
            saved.append(named.group(1).strip())
        elif line.startswith("saveMessage (queue length"):
            saved.append(shown.strip())
    return saved
