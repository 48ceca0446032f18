"""Wine on a run's X display, in a prefix made beforehand (scripts/wine-prefix.sh),
and a UI Automation client under it, which reads the game as a Windows screen
reader does."""
import collections
import os
import re
import shutil
import subprocess
import threading
import time

from .run import fail

# Where a call of Wine's UI Automation is a stub, Wine says so on the caller's
# standard error, with the call's arguments: nothing else tells of it.
TELLS_STUBS = "-all,fixme+uiautomation"

# UI Automation's control types, by their numbers.
CONTROL_TYPES = {50000: "button", 50004: "edit", 50020: "text", 50026: "group", 50032: "window", 50033: "pane"}

# A control as a UI Automation client sees it: its type, AutomationId, name and
# full description, and whether it has the keyboard's focus.
Control = collections.namedtuple("Control", "type id name description focused")

# A notification event: its kind, its processing, the text and the activity.
Notification = collections.namedtuple("Notification", "kind processing text activity")


class Wine:
    """Wine's server and services, started before the game so that the game's own
    processes are the game's alone."""

    def __init__(self, run, prefix):
        self.run_ = run
        self.prefix = prefix
        run.env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env = run.env
        version = run.run("wine", "--version")
        found = re.match(r"wine-(\d+)", version)
        if not found:
            fail("no Wine version in %r" % version)
        self.version = int(found.group(1))
        if self.version >= 10:
            # Debian's Wine 10 aborts ("free(): invalid pointer") in its server and
            # every client where TMPDIR is set. Without it, the server keeps its folder
            # in /tmp, under the name that it writes into the prefix, past its end:
            # that goes with the run.
            run.env.pop("TMPDIR", None)
        # The server returns once it takes clients; started alongside, wineboot could
        # start a server of its own, whose services the game would then start again.
        subprocess.run(["wineserver", "--persistent"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        # Stopped before the run kills what is left, the server writes the registry
        # out: the prefix's next run starts from what this one left, not from
        # whatever the server last saved on its way.
        run.on_close(self.stop)
        if self.wine("wineboot") != 0:
            fail("Wine did not start in " + prefix)

    def stop(self):
        for how in ("--kill", "--wait"):
            subprocess.run(["wineserver", how], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        if self.version >= 10:
            with open(os.path.join(self.prefix, "wineserver")) as named:
                folder = named.read().strip()
            if re.fullmatch(r"wine-\w+", folder):
                shutil.rmtree(os.path.join("/tmp", folder), ignore_errors=True)

    def wine(self, *command):
        """A Windows command's exit status. Wine's services keep whatever output
        they are given open: they are given none."""
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode

    def unix_path(self, windows_path):
        return self.run_.run("winepath", "-u", windows_path).strip()

    def windows_path(self, unix_path):
        return self.run_.run("winepath", "-w", unix_path).strip()

    def registry(self, key):
        """A key of the registry's 64-bit view and every key under it, by name, each
        with its values as `reg export` writes them, strings unquoted; {} where
        there is no such key."""
        path = os.path.join(self.run_.work, "export.reg")
        if self.wine("reg", "export", key, self.windows_path(path), "/y", "/reg:64") != 0:
            return {}
        with open(path, encoding="utf-16") as exported:
            lines = exported.read().splitlines()
        os.remove(path)

        def unquoted(text):
            return re.sub(r"\\(.)", r"\1", text[1:-1])

        keys, values = {}, {}
        for line in lines:
            if line.startswith("[") and line.endswith("]"):
                values = keys.setdefault(line[1:-1], {})
            elif value := re.fullmatch(r'(@|"(?:[^"\\]|\\.)*")=("(?:[^"\\]|\\.)*"|.*)', line):
                name, data = value.groups()
                values["" if name == "@" else unquoted(name)] = unquoted(data) if data.startswith('"') else data
        return keys

    def uia_client(self, program):
        return UiaClient(self.run_, program)


def wine_text(quoted):
    """A string as Wine's debug output writes one (debugstr_w): L"…" with \\xxxx
    for each character beyond ASCII; None where Wine cut it short."""
    found = re.fullmatch(r'L"((?:[^"\\]|\\.)*)"', quoted)
    if not found:
        return None
    escapes = {"n": "\n", "r": "\r", "t": "\t", '"': '"', "\\": "\\"}
    return re.sub(r"\\([0-9a-fA-F]{4}|.)",
                  lambda m: escapes.get(m.group(1)) or chr(int(m.group(1), 16)), found.group(1))


def stub_notifications(log):
    """The notifications that a program raised where Wine's UI Automation takes
    the call as a stub (Wine 10), read off its standard error under TELLS_STUBS."""
    told = []
    for arguments in re.findall(r"fixme:uiautomation:UiaRaiseNotificationEvent \((.*)\): stub", log):
        found = re.fullmatch(r'\w+, (-?\d+), (-?\d+), (L".*"|\(null\)), (L".*"|\(null\))', arguments)
        if not found:
            fail("Wine wrote a notification as %r" % arguments)
        kind, processing, text, activity = found.groups()
        told.append(Notification(int(kind), int(processing), wine_text(text), wine_text(activity)))
    return told


def unescaped(field):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r"}.get(m.group(1), m.group(1)), field)


class UiaClient:
    """The tests' UI Automation client (tests/windows/uia_client.cpp) under Wine,
    beside the game: what a Windows screen reader is told, as lines it prints.
    It hears every focus change from its start on; it reads a window's controls,
    and subscribes to its notifications where Wine has them."""

    def __init__(self, run, program):
        self.run = run
        self.process = run.spawn(["wine", program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 log="uia_client.log")
        self.lines = []
        self.arrived = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        run.on_close(self.close)
        self.wait_for_line(lambda line: line == ["ready"], "the UI Automation client to start", 30)

    def _read(self):
        for raw in self.process.stdout:
            line = [unescaped(field) for field in raw.decode("utf-8", "replace").rstrip("\n").split("\t")]
            with self.arrived:
                self.lines.append(line)
                self.arrived.notify_all()
        with self.arrived:
            self.lines.append(None)
            self.arrived.notify_all()

    def close(self):
        if self.process.stdin:
            self.process.stdin.close()
            self.process.stdin = None

    def wait_for_line(self, wanted, what, seconds=20, start=0):
        """The index of the first line from `start` on for which `wanted` holds."""
        deadline = time.monotonic() + seconds
        with self.arrived:
            while True:
                for index in range(start, len(self.lines)):
                    if self.lines[index] is None:
                        fail("the UI Automation client ended, waiting for %s: %s"
                             % (what, self.run.log("uia_client.log").strip()[-2000:]))
                    if wanted(self.lines[index]):
                        return index
                left = deadline - time.monotonic()
                if left <= 0:
                    fail("timed out waiting for %s" % what)
                self.arrived.wait(left)

    def _ask(self, command, name):
        with self.arrived:
            start = len(self.lines)
        self.process.stdin.write(("%s %s\n" % (command, name)).encode())
        self.process.stdin.flush()
        end = self.wait_for_line(lambda line: line[0] == "end", "the client's answer to %s %s" % (command, name),
                                 60, start)
        with self.arrived:
            answer = [line for line in self.lines[start:end] if line[0] not in ("focus", "notification")]
            if self.lines[end] != ["end"]:
                fail("the UI Automation client found no window named %r" % name)
        return answer

    def tree(self, name, children_alone=False):
        """Every control of the visible top-level window that UI Automation
        names so, the window first, in the tree's order; or those right below
        the window alone, which Wine walks in about half the time (a tenth of a
        second a control, where every step crosses into the game)."""
        answer = self._ask("children" if children_alone else "tree", name)
        return [control(line[1:]) for line in answer if line[0] == "element"]

    def watch(self, name):
        """Subscribes to the window's notifications: False where Wine has none."""
        answer = self._ask("watch", name)
        return answer[0][:2] == ["watching", "notifications"]

    def seen(self):
        """How many lines the client has printed so far: a mark for since()."""
        with self.arrived:
            return len(self.lines)

    def since(self, mark, kind):
        """The focus changes ("focus") or notifications ("notification") told
        since a mark."""
        with self.arrived:
            lines = [line for line in self.lines[mark:] if line and line[0] == kind]
        if kind == "focus":
            return [control(line[1:]) for line in lines]
        return [Notification(int(line[1]), int(line[2]), line[3], line[4]) for line in lines]

    def wait_until_quiet(self, quiet=0.5):
        """Until the client has heard nothing more for `quiet` seconds: the rest
        of what a key made the game tell. (The game is never idle while a dialog
        is open: its caret blinks.)"""
        count, until = self.seen(), time.monotonic() + quiet
        while time.monotonic() < until:
            time.sleep(0.05)
            if self.seen() != count:
                count, until = self.seen(), time.monotonic() + quiet

    def wait_for_focus(self, mark, wanted, what, seconds=10):
        """The first focus change since a mark for which `wanted` holds."""
        index = self.wait_for_line(lambda line: line[0] == "focus" and wanted(control(line[1:])),
                                   "a focus change onto " + what, seconds, mark)
        return control(self.lines[index][1:])


def control(fields):
    control_type, automation_id, name, description, flags = fields
    return Control(CONTROL_TYPES.get(int(control_type), control_type) if control_type else "",
                   automation_id, name, description, "focused" in flags.split())
