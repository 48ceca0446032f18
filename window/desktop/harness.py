"""One way to run the real game on a desktop of the test's own and watch it as a
person would: a private X server, a window manager or a Wayland compositor on it,
a session bus or none, the game in an environment built from nothing, its pixels,
and keys and clicks from outside. The web build's desktop is a browser, Chromium
or Firefox, on a page served from 127.0.0.1: headless, or on the X server for a
screen reader; there the same screenshots, keys and clicks go through the
browser (browser.py).

Everything a run starts carries a mark in its environment, so that whatever is
left at the end, the game's own children included, is found and ended."""
import contextlib
import ctypes
import glob
import importlib
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

from PIL import ImageChops, ImageGrab

import browser

SCREEN = (1024, 768)
BLUE = (0, 0, 255)
BUTTON_FACE = (128, 128, 255)
WHITE = (255, 255, 255)
TITLE = "Зоривек"

# Where each clue button lies in the window: (left, top).
BUTTONS = {1: (72, 8), 2: (8, 40), 3: (8, 72), 4: (8, 104), 5: (40, 136),
           6: (40, 168), 7: (8, 232), 8: (104, 264), 9: (104, 296)}

# The desktops a test can ask for, each with the command that starts its manager.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
    # Tells no frame before it maps a window; its toolbar takes the screen's foot.
    "fluxbox": ["fluxbox"],
}
DESKTOPS = ["none", "wayland"] + list(browser.BROWSERS) + list(WINDOW_MANAGERS)

# What the test's session bus may start on demand: the settings' writer (gsettings)
# and the accessibility bus.
BUS_SERVICES = ("ca.desrt.dconf.service", "org.a11y.Bus.service")

# What a sanitized build needs to hear from the test's own caller; nothing else of
# the caller's environment reaches the game.
PASSED_THROUGH = ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def wait_for(what, condition, seconds=20, step=0.05):
    """The condition's first true value, polled until the time runs out."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(step)


# Mutter 48 dithers its background anew at every repaint: a pixel of it may move
# by a step or two, which no window shows.
DITHER = 8


def alike(a, b):
    return all(abs(x - y) <= DITHER for x, y in zip(a, b))


def changed(before, now):
    """A mask of what differs between two screenshots by more than dithering."""
    return ImageChops.difference(before, now).convert("L").point(lambda v: 255 if v > DITHER else 0)


def blue_box(shot):
    """The box of a screenshot's pure blue: the window's client area, at any scale."""
    red, green, blue = shot.split()
    pure = ImageChops.multiply(ImageChops.multiply(red.point(lambda v: 255 if v == 0 else 0),
                                                   green.point(lambda v: 255 if v == 0 else 0)),
                               blue.point(lambda v: 255 if v == 255 else 0))
    return pure.getbbox()


def die_with_parent():
    """Run in a child before it starts: should the test itself be killed, the
    kernel ends the child too."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def processes_marked(mark):
    """Pids of the processes whose environment holds the mark."""
    found = []
    needle = mark.encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if needle in environ.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def processes_in_session(session):
    """Pids of the live processes of a session."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if fields[0] != "Z" and int(fields[3]) == session:
            found.append(int(entry))
    return found


def describe(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return "%d %s" % (pid, cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip())
    except OSError:
        return str(pid)


def own_processes(command):
    """The command in a PID namespace of its own, whose /proc shows only what runs
    in it. Where the test is not root, a user namespace lets it make one, under
    the test's own user id: the buses refuse a client that calls itself root
    there. The propagation of "/" is left alone, for in a chroot "/" need not be
    a mount; unshare makes /proc private before it mounts the namespace's own
    over it. Ending unshare ends the command, and the kernel then ends all else
    in the namespace."""
    user = [] if os.geteuid() == 0 else ["--user", "--map-current-user"]
    return ["unshare", *user, "--pid", "--fork", "--kill-child", "--mount-proc", "--propagation", "unchanged",
            *command]


def accessible_text(node):
    """The text of an AT-SPI node, or None where it has none."""
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


class Desktop:
    """A context: a private X server with the chosen desktop on it, and the game."""

    def __init__(self, game, desktop="none", bus=True, runtime_dir=True, keys="", screen_reader=False,
                 wine_prefix=None, headless=None, read_fields=False):
        if desktop not in DESKTOPS:
            fail("no such desktop: " + desktop)
        if screen_reader and not bus:
            fail("a screen reader talks to the game over the session bus")
        self.game_path = game
        self.desktop = desktop
        self.bus = bus
        self.runtime_dir = runtime_dir
        self.keys = keys
        self.screen_reader = screen_reader
        # A Windows build runs under Wine, in this prefix.
        self.wine_prefix = wine_prefix
        self.work = tempfile.mkdtemp(prefix="zorivek-")
        self.run_mark = "ZORIVEK_TEST_RUN=" + uuid.uuid4().hex
        self.game_mark = "ZORIVEK_TEST_GAME=" + uuid.uuid4().hex
        self.started = []
        self.game = None
        self.window = None
        self.display = None
        self.env = self._base_environment()
        # Where the game's windows are asked about: the X server, or XWayland on it.
        self.windows_env = self.env
        # On native Wayland no window can be asked about: the game is found by its pixels.
        self.by_pixels = False
        self.found_at = None
        # Set where a click on the window that the dialog blocks takes the keys from
        # the dialog: there a reply left unheard is typed again into the dialog.
        self.clicks_take_keys = False
        # The class that the game's windows carry: Wine names them after the .exe.
        self.game_class = "zorivek.exe" if wine_prefix else "zorivek"
        # In the browser, `game` is the folder of the web build's files. The browser
        # is headless unless told otherwise, or a screen reader is to read it.
        self.page = None
        self.browser = None
        self.headless = not screen_reader if headless is None else headless
        if desktop in browser.BROWSERS and screen_reader and self.headless:
            fail("a screen reader reads a browser on the X server, not a headless one")
        # Where asked and where it can, the game runs on the session's accessibility
        # bus, and a reply is read in the dialog's field before Return.
        self.read_fields = read_fields
        self.fields_readable = False
        self.pyatspi = None

    # The environment -------------------------------------------------------

    def _base_environment(self):
        env = {name: os.environ[name] for name in PASSED_THROUGH if name in os.environ}
        home = os.path.join(self.work, "home")
        os.mkdir(home)
        # What the helpers leave in the temporary folder when they are killed (Wine's
        # server folder, the browser's lock) goes with the run's folder.
        temporary = os.path.join(self.work, "tmp")
        os.mkdir(temporary)
        env.update(HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8", TMPDIR=temporary)
        if self.runtime_dir:
            runtime = os.path.join(self.work, "runtime")
            os.mkdir(runtime, 0o700)
            env["XDG_RUNTIME_DIR"] = runtime
        name, value = self.run_mark.split("=")
        env[name] = value
        return env

    def spawn(self, command, env=None, log=None, **options):
        """Starts a helper that lives until the run ends."""
        log_file = open(os.path.join(self.work, log or os.path.basename(command[0]) + ".log"), "wb")
        process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL,
                                   stdout=options.pop("stdout", log_file), stderr=log_file,
                                   preexec_fn=die_with_parent, **options)
        self.started.append(process)
        return process

    def log(self, name):
        path = os.path.join(self.work, name)
        return open(path, errors="replace").read() if os.path.exists(path) else ""

    def run(self, *command, check=True, windows=False):
        """A short command against the X server, or with `windows` against the one
        that holds the game's windows; its standard output."""
        done = subprocess.run(command, env=self.windows_env if windows else self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            fail("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        return done.stdout

    # Start and end ---------------------------------------------------------

    def __enter__(self):
        try:
            if self.desktop in browser.BROWSERS and self.headless:
                self._start_browser()
                return self
            self._start_xvfb()
            if self.keys and (self.desktop == "wayland" or self.wine_prefix):
                # The nested compositor takes its keymap from the X server as it
                # starts, and keys remapped later never reach it; Wine reads only
                # the layout's own keys.
                self.run("setxkbmap", "ru")
            elif self.keys:
                self.add_keys(self.keys)
            if self.bus:
                self._start_bus()
            if self.desktop == "wayland":
                self._start_wayland()
            elif self.desktop in WINDOW_MANAGERS:
                self._start_window_manager(WINDOW_MANAGERS[self.desktop])
            elif self.desktop in browser.BROWSERS:
                # As on a person's desktop, a window manager gives the browser's
                # window the focus, and with it the X server's keys.
                self._start_window_manager(WINDOW_MANAGERS["openbox"])
            if self.screen_reader:
                self._start_screen_reader()
            if self.wine_prefix:
                self._start_wine()
            if self.desktop in browser.BROWSERS:
                self._start_browser()
        except BaseException as failure:
            if isinstance(failure, Failure):
                self._dump()
            self.close()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        if isinstance(value, Failure):
            self._dump()
        self.close()
        return False

    def _dump(self):
        for name in sorted(os.listdir(self.work)):
            if name.endswith(".log"):
                text = self.log(name).strip()
                if text:
                    sys.stderr.write("--- %s\n%s\n" % (name, text[-4000:]))

    def close(self):
        """Ends everything the run started, and whatever those started in turn."""
        if self.page:
            self.page.close()
        if self.browser:
            # Chromium's processes have lost the mark (run_processes); they all stay
            # in the browser's own session.
            with contextlib.suppress(OSError):
                os.killpg(self.browser.pid, signal.SIGKILL)
        # Again until none is left: a browser forks new processes until it is killed.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            marked = processes_marked(self.game_mark) + processes_marked(self.run_mark)
            if not marked:
                break
            for pid in marked:
                with contextlib.suppress(OSError):
                    os.kill(pid, signal.SIGKILL)
            time.sleep(0.02)
        for process in self.started + ([self.game] if self.game else []):
            with contextlib.suppress(OSError):
                process.kill()
            with contextlib.suppress(Exception):
                process.wait(timeout=5)
        self._unmount_leftovers()
        shutil.rmtree(self.work, ignore_errors=True)

    def _unmount_leftovers(self):
        """Whatever a helper mounted in the run's folder (a FUSE folder of a
        document portal that the bus started after all) goes with the run."""
        inside = self.work + os.sep
        with open("/proc/self/mounts") as mounts:
            points = [line.split()[1].replace("\\040", " ") for line in mounts]
        for point in sorted((p for p in points if p.startswith(inside)), reverse=True):
            sys.stderr.write("unmounting what the run left mounted: %s\n" % point)
            subprocess.run(["fusermount", "-u", "-z", point], stdin=subprocess.DEVNULL, capture_output=True)
            if os.path.ismount(point):
                subprocess.run(["umount", "-l", point], stdin=subprocess.DEVNULL, capture_output=True)

    @staticmethod
    def write_orca_settings(home, **general):
        """Orca's own settings for a player in `home`, over its defaults; before
        the screen reader starts."""
        folder = os.path.join(home, ".local", "share", "orca")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "user-settings.conf"), "w") as settings:
            json.dump({"general": general, "profiles": {"default": {"profile": ["Default", "default"]}},
                       "pronunciations": {}, "keybindings": {}}, settings)

    def _start_xvfb(self):
        read, write = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN,
                    "-nolisten", "tcp", "-noreset"], pass_fds=(write,), log="xvfb.log")
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        # Read only once there is something to read, so that the deadline holds.
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read], [], [], left)[0]:
                os.close(read)
                fail("Xvfb did not write its display number within 20 s: " + self.log("xvfb.log"))
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            fail("Xvfb did not start: " + self.log("xvfb.log"))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display
        wait_for("Xvfb to take clients",
                 lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0)

    def _start_browser(self):
        """The browser, headless or on the X server (with its accessibility on for
        a screen reader), and a web server for the game's folder, on 127.0.0.1
        alone."""
        command, address_in, page = browser.BROWSERS[self.desktop]
        argv, env = command(self.work, os.geteuid() == 0, headless=self.headless, accessibility=self.screen_reader)
        log = self.desktop + ".log"
        self.browser = self.spawn(argv, env=dict(self.env, **env), log=log, start_new_session=True)
        address = wait_for("the browser's remote protocol", lambda: address_in(self.log(log)), 60)
        self.page = page(address)
        self.page.emulate(*SCREEN)
        self.serve()

    def serve(self):
        """Serves the game's folder, as any static web server would; again after
        stop_serving, on a port of its own."""
        self.server = self.spawn([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                                  self.game_path, "0"], log="server.log", stdout=subprocess.PIPE)
        line = self.server.stdout.readline().decode()
        port = re.search(r"port (\d+)", line)
        if not port:
            fail("the web server did not start: " + line + self.log("server.log"))
        self.url = "http://127.0.0.1:%s/" % port.group(1)

    def stop_serving(self):
        """The network gone: the server ends, and nothing answers at its address."""
        self.server.kill()
        self.server.wait()

    def _bus_config(self):
        """A session bus like the desktop's, that starts on demand only the
        settings' writer and the accessibility bus: not the desktop's portals,
        which a browser asks for, and whose document portal would mount a FUSE
        folder in the run's runtime directory and outlive the run."""
        services = os.path.join(self.work, "bus-services")
        os.mkdir(services)
        for name in BUS_SERVICES:
            for folder in ("/usr/local/share/dbus-1/services", "/usr/share/dbus-1/services"):
                if os.path.exists(os.path.join(folder, name)):
                    shutil.copy(os.path.join(folder, name), services)
                    break
        config = os.path.join(self.work, "session.conf")
        with open(config, "w") as conf:
            conf.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"\n'
                       ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                       "<busconfig><type>session</type><keep_umask/><listen>unix:dir=%s</listen><auth>EXTERNAL</auth>"
                       "<servicedir>%s</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
                       "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"
                       % (self.env["TMPDIR"], services))
        return config

    def _start_bus(self):
        # Its socket in the run's folder, not in /tmp, where a killed bus leaves it.
        bus = self.spawn(["dbus-daemon", "--config-file=" + self._bus_config(), "--nofork", "--nopidfile",
                          "--print-address=1", "--address=unix:dir=" + self.env["TMPDIR"]],
                         stdout=subprocess.PIPE, log="dbus.log")
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail("the session bus did not start: " + self.log("dbus.log"))
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_window_manager(self, command):
        self.spawn(command, log="wm.log")
        wait_for(command[0] + " to manage the screen", self.window_manager_running)
        # It may still be drawing the desktop's background and panels.
        self.wait_until_idle(command[0] + " to draw the desktop")

    def window_manager_running(self):
        check = self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)
        return "window id" in check

    def _start_wayland(self):
        """GNOME's compositor nested in the X server, with its XWayland beside it."""
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="%dx%d" % SCREEN)
        self.spawn(["mutter", "--nested", "--wayland", "--wayland-display=wl-zorivek"], env=env,
                   log="wm.log")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "wl-zorivek")
        wait_for("the compositor's socket", lambda: os.path.exists(socket))
        self.wayland_env = dict(self.env, WAYLAND_DISPLAY="wl-zorivek")
        del self.wayland_env["DISPLAY"]
        # As a session on it has them: the XWayland display, and the key to it.
        display = wait_for("the compositor's XWayland display",
                           lambda: re.findall(r"Using public X11 display (:\d+)", self.log("wm.log")))
        key = wait_for("the XWayland key", lambda: glob.glob(
            os.path.join(self.env["XDG_RUNTIME_DIR"], ".mutter-Xwaylandauth.*")))
        self.xwayland_env = dict(self.wayland_env, DISPLAY=display[0], XAUTHORITY=key[0])
        # Its output fills the screen once it draws; until then the X server is black.
        wait_for("the compositor to draw", lambda: self.screenshot().getpixel((SCREEN[0] // 2, 10)) != (0, 0, 0))

    def _start_screen_reader(self):
        """Orca on the session's accessibility bus, speaking through speech-dispatcher
        into a log and no sound card: what it says is read from that log."""
        home = self.env["HOME"]
        self.speech_log = os.path.join(self.work, "speech")
        os.mkdir(self.speech_log)
        config = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(config)
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write('LogLevel 5\nLogDir "%s"\nAudioOutputMethod "libao"\n'
                       'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\nDefaultModule espeak-ng\n'
                       % self.speech_log)
        with open(os.path.join(home, ".libao"), "w") as libao:
            libao.write("default_driver=null\n")
        self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], log="atspi-bus.log")
        self.spawn(["/usr/libexec/at-spi2-registryd"], log="registryd.log")
        self.run("gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true")
        # Orca refuses to start beside any other Orca of its user, the player's own
        # or another run's, and --replace would end those: it runs where it sees
        # only its own processes. The session bus is the run's own, so no Orca of
        # the desktop's is on it.
        orca = self.spawn(own_processes(["orca"]), log="orca.log")
        try:
            self._wait_for_speech(orca, "orca.log")
        except Failure:
            if orca.poll() is not None:
                raise
            # Seen once on a fresh machine: Orca never spoke. Show why, and start it
            # again as its user would.
            sys.stderr.write("Orca is silent; starting it again. Its log:\n%s\n" % self.log("orca.log")[-2000:])
            orca.kill()
            orca.wait()
            self._wait_for_speech(self.spawn(own_processes(["orca"]), log="orca-again.log"), "orca-again.log")

    def _wait_for_speech(self, orca, log):
        """Waits until the screen reader speaks; fails at once, in its own words,
        where it ends first."""
        def heard():
            if orca.poll() is not None:
                fail("Orca ended with status %d before it spoke: %s"
                     % (orca.returncode, self.log(log).strip()[-2000:] or "no word in its log"))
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

    def _start_wine(self):
        """Wine's server and services, started before the game so that the game's
        own processes are the game's alone."""
        self.env.update(WINEPREFIX=self.wine_prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        # The server returns once it takes clients; started alongside, wineboot could
        # start a server of its own, whose services the game would then start again.
        subprocess.run(["wineserver", "--persistent"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        if self.wine("wineboot") != 0:
            fail("Wine did not start in " + self.wine_prefix)

    def wine(self, *command):
        """A Windows command's exit status. Wine's services keep whatever output
        they are given open: they are given none."""
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode

    def unix_path(self, windows_path):
        return self.run("winepath", "-u", windows_path).strip()

    # Keys of the X server --------------------------------------------------

    def add_keys(self, letters):
        """xdotool types a letter missing from the keymap by remapping a key on the
        fly, which drops or swaps letters under load: give each its own key first."""
        free = [line.split()[1] for line in self.run("xmodmap", "-pke").splitlines() if len(line.split()) == 3]
        for keycode, letter in zip(free, sorted(set(letters))):
            self.run("xmodmap", "-e", "keycode %s = U%04X" % (keycode, ord(letter)))

    # The game --------------------------------------------------------------

    def start_game(self, env=None, command=None):
        """Starts the game and waits until its window is painted."""
        if self.page:
            return self._open_page()
        game_env = dict(env if env is not None else self.env)
        name, value = self.game_mark.split("=")
        game_env[name] = value
        if self.read_fields and "DBUS_SESSION_BUS_ADDRESS" in game_env and not self.wine_prefix:
            game_env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        self.fields_readable = (game_env.get("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") == "1"
                                and "DBUS_SESSION_BUS_ADDRESS" in game_env and not self.wine_prefix)
        self.game_log = open(os.path.join(self.work, "game.log"), "wb")
        # What the screen showed before, to tell where anything was drawn while the
        # window came up.
        self.before_start = self.screenshot()
        self.start_area = self.work_area()
        self.drawn_at_start = []
        command = command or ([self.game_path] if not self.wine_prefix else ["wine", self.game_path])
        self.game = subprocess.Popen(command, env=game_env, stdin=subprocess.DEVNULL,
                                     stdout=self.game_log, stderr=self.game_log, preexec_fn=die_with_parent)
        self.windows_env = game_env if "DISPLAY" in game_env and game_env["DISPLAY"] != self.display else self.env
        self.by_pixels = "DISPLAY" not in game_env
        if self.by_pixels:
            self.found_at = wait_for("the window to be painted blue", self.blue_corner)
        else:
            self.window = self.find_window()
            # Where the window was first painted, to tell a later jump: a person sees
            # a window once it is painted, and a move before that is no jump.
            self.first_rect = wait_for("the window to be painted blue", self.painted_rect)
        # A compositor may still be fading the window in, a shade off every colour.
        self.wait_until_idle("the window to come up")
        return self.game

    def _open_page(self):
        self.by_pixels = True
        self.game = self.browser  # the page ends only with it
        self.page.navigate(self.url)
        self.found_at = wait_for("the window to be painted blue", self.blue_corner, 60)
        self.wait_until_idle("the page to come up")
        return self.game

    def page_exit_status(self):
        """The game's exit status once it has ended in the page, else None."""
        return self.page.evaluate("typeof qtLoader === 'object' && qtLoader.status === 'Exited' ? "
                                  "qtLoader.exitCode : null")

    def painted_rect(self):
        """The window's client area once it is painted there, else None."""
        rect = self.client_rect()
        return rect if self.pixel(self.watched_screenshot(), rect[0] + 2, rect[1] + 2) == BLUE else None

    def watched_screenshot(self):
        """A screenshot while the window comes up; where it differs from the screen
        before, within the work area, is kept in drawn_at_start."""
        shot = self.screenshot()
        area = self.start_area
        box = area[:2] + (area[0] + area[2], area[1] + area[3])
        drawn = changed(self.before_start.crop(box), shot.crop(box)).getbbox()
        if drawn:
            self.drawn_at_start.append((drawn[0] + box[0], drawn[1] + box[1], drawn[2] + box[0], drawn[3] + box[1]))
        return shot

    def work_area(self):
        """(x, y, width, height) that the manager leaves to windows: the screen less
        its panels."""
        found = re.findall(r"\d+", self.property("root", "_NET_WORKAREA"))
        return tuple(int(n) for n in found[:4]) if len(found) >= 4 else (0, 0) + SCREEN

    def blue_corner(self):
        """The top left of the blue on screen, which is the window's client area."""
        if self.game.poll() is not None:
            fail("the game ended with status %d before its window appeared" % self.game.returncode)
        shot = self.screenshot()
        box = blue_box(shot)
        # The window is blue along its whole top: 399 pixels.
        if box and box[2] - box[0] == 399 and self.pixel(shot, box[0] + 2, box[1] + 2) == BLUE:
            return box[0], box[1]
        return None

    def find_window(self, seconds=20):
        def search():
            if self.game.poll() is not None:
                fail("the game ended with status %d before its window appeared" % self.game.returncode)
            self.watched_screenshot()
            # By class first: mutter 48's frames are windows of a client of its own,
            # which carry the game's title.
            for window in self.windows_of_game():
                if self.run("xdotool", "getwindowname", window, check=False, windows=True).strip() == TITLE:
                    return window
            return None
        return wait_for("the game's window", search, seconds)

    def windows_of_game(self):
        """Visible top-level windows of the game's class: the window and any dialog."""
        return self.run("xdotool", "search", "--onlyvisible", "--class", "^%s$" % self.game_class, check=False,
                        windows=True).split()

    def dialog(self):
        others = [w for w in self.windows_of_game() if w != self.window]
        return others[0] if others else None

    def expect_exit(self, expected=0, seconds=10):
        try:
            status = self.game.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fail("the game is still running")
        if status != expected:
            fail("the game ended with status %d, not %d" % (status, expected))
        # What the game started must have ended with it.
        time.sleep(0.2)
        left = processes_marked(self.game_mark)
        if left:
            fail("the game left processes running: " + "; ".join(describe(pid) for pid in left))

    # What the game tells a screen reader --------------------------------------

    def accessible(self):
        """The game's application over AT-SPI, once it shows up there."""
        if not self.fields_readable:
            fail("the game is not on the session's accessibility bus")
        if not self.pyatspi:
            # The reader's side of the bus is the run's own session.
            os.environ.update(DISPLAY=self.env["DISPLAY"],
                              DBUS_SESSION_BUS_ADDRESS=self.env["DBUS_SESSION_BUS_ADDRESS"])
            self.pyatspi = importlib.import_module("pyatspi")

        def find():
            return next((app for app in self.pyatspi.Registry.getDesktop(0)
                         if app is not None and app.name == "zorivek"), None)
        return wait_for("the game on the accessibility bus", find)

    @staticmethod
    def _nodes(node):
        stack = [node]
        while stack:
            node = stack.pop()
            if node is not None:
                yield node
                stack.extend(child for child in node)

    def focused(self):
        """Name and text of the game's focused control, asked over AT-SPI."""
        for node in self._nodes(self.accessible()):
            if node.getState().contains(self.pyatspi.STATE_FOCUSED):
                return node.name, accessible_text(node)
        return None, None

    def dialog_field(self):
        """What the field of the dialog on screen holds, asked over AT-SPI; None
        while no dialog shows."""
        app = self.accessible()
        atspi = self.pyatspi
        for window in app:
            if window is None or window.getRole() != atspi.ROLE_DIALOG \
                    or not window.getState().contains(atspi.STATE_SHOWING):
                continue
            for node in self._nodes(window):
                if node.getRole() in (atspi.ROLE_TEXT, atspi.ROLE_ENTRY):
                    return accessible_text(node)
        return None

    # Geometry ----------------------------------------------------------------

    def client_rect(self, window=None):
        """(x, y, width, height) of a window's client area on the screen."""
        info = self.run("xwininfo", "-id", window or self.window, windows=True)
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)",
                                 info, re.M))
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window=None):
        """(left, right, top, bottom) that the window manager puts around a window."""
        found = re.findall(r"\d+", self.property(window or self.window, "_NET_FRAME_EXTENTS"))
        return tuple(int(n) for n in found) if len(found) == 4 else (0, 0, 0, 0)

    def frame_rect(self, window=None):
        x, y, width, height = self.client_rect(window)
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def origin(self):
        if self.by_pixels:
            return self.found_at
        x, y, _, _ = self.client_rect()
        return x, y

    def property(self, window, name):
        """A window's property as xprop writes its value, or the root's for "root";
        empty when it has none."""
        where = ["-root"] if window == "root" else ["-id", window]
        found = re.match(r"^\S+\(\w+\)\s*[=:]\s*(.*)", self.run("xprop", *where, name, windows=True),
                         re.S)
        return found.group(1).strip() if found else ""

    # Pixels ----------------------------------------------------------------

    def screenshot(self):
        if self.page:
            return self.page.screenshot()
        return ImageGrab.grab(xdisplay=self.display)

    @staticmethod
    def pixel(image, x, y):
        return image.getpixel((x, y))[:3]

    def cell_inside(self, image, row, column):
        """A cell's inside, within its frame, as an image."""
        x, y = self.origin()
        left, top = x + 8 + 32 * column + 4, y + 8 + 32 * row + 4
        return image.crop((left, top, left + 25, top + 25))

    def button_face(self, image, entry):
        """The face of a button, inside its border and away from its digit."""
        x, y = self.origin()
        left, top = BUTTONS[entry]
        return self.pixel(image, x + left + 5, y + top + 5)

    # Input -----------------------------------------------------------------

    def point_at(self, x, y):
        if self.page:
            return self.page.point_at(x, y)
        # The nested compositor misses a move within its output, but not one from
        # its corner.
        corner = ["mousemove", "0", "0", "sleep", "0.2"] if self.desktop == "wayland" else []
        self.run("xdotool", *corner, "mousemove", str(x), str(y), "sleep", "0.2")

    def click(self, x, y):
        if self.page:
            return self.page.click(x, y)
        self.point_at(x, y)
        self.run("xdotool", "click", "1")

    def click_button(self, entry):
        x, y = self.origin()
        left, top = BUTTONS[entry]
        self.click(x + left + 16, y + top + 16)

    def type(self, text, delay=40):
        if self.page:
            return self.page.type(text, delay / 1000)
        self.run("xdotool", "type", "--delay", str(delay), text)

    def key(self, *names):
        if self.page:
            for name in names:
                self.page.key(name)
                time.sleep(0.04)
            return
        self.run("xdotool", "key", "--delay", "40", *names)

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window, windows=True)

    def close_window(self, helper):
        """Asks the window to close as its close box does."""
        if self.desktop == "none":
            self.run(helper, self.window)
        else:
            x, y, width, _ = self.client_rect()
            _, right, top, _ = self.frame_extents()
            # Every manager here puts the close box at the right end of the title bar.
            self.click(x + width + right - top // 2, y - top // 2)

    # Playing ---------------------------------------------------------------

    def wait_for_dialog(self, before=None, seconds=10):
        """The dialog: its window, or where it is found by pixels, against a
        screenshot from before it was asked for."""
        if not self.by_pixels:
            return wait_for("the dialog to open", self.dialog, seconds)

        # Whatever changes beyond the window and its title bar.
        x, y = self.origin()
        window = (x - 8, y - 40, x + 399 + 8, y + 336 + 8)

        # Where the pointer passes on its way in (the screen's corner): a loaded
        # compositor may have drawn it there in either picture.
        corner = (0, 0, 32, 32)

        def opened():
            now = self.screenshot()
            now.paste(before.crop(window), window)
            now.paste(before.crop(corner), corner)
            box = changed(before, now).getbbox()
            return box if box and (box[2] - box[0]) * (box[3] - box[1]) > 10000 else None
        box = wait_for("the dialog to open", opened, seconds)
        # The compositor grows a new window into place: its rectangle is the one it
        # has once nothing moves any more.
        self.wait_until_idle("the dialog to grow into place")
        return opened() or box

    def retried(self, what):
        """Tells in the test's output of a step done again, and why."""
        sys.stderr.write("retried: %s\n" % what)

    def _typed_whole(self, text, dialog):
        """True once the open dialog's field holds the reply, typed again where
        keys were lost on the way; None where the field cannot be read."""
        if not self.fields_readable:
            return None
        for tries in range(3):
            try:
                wait_for("the reply in the field", lambda: self.dialog_field() == text, 3)
                return True
            except Failure:
                seen = self.dialog_field()
            if tries == 2:
                fail("the field read %r, never %r" % (seen, text))
            self.retried("the field read %r, not %r: keys lost on the way, typed again" % (seen, text))
            if self.clicks_take_keys:
                left, _, _, bottom = dialog
                self.click(left + 16, bottom - 16)
            self.key("ctrl+a")
            self.type(text)

    def reply(self, text, dialog, before=None):
        """Types a reply into the open dialog and presses Return; waits until it
        closes. Where the game's fields can be read, Return goes once the field
        holds the reply whole: then True, else None."""
        if self.desktop == "none":
            self.focus(dialog)
            time.sleep(0.2)
        self.type(text)
        whole = self._typed_whole(text, dialog)
        if self.by_pixels:
            # Its corners show again what they covered.
            left, top, right, bottom = dialog
            corners = [(left + 6, top + 6), (right - 7, top + 6), (left + 6, bottom - 7), (right - 7, bottom - 7)]

            def closed():
                shot = self.screenshot()
                return all(alike(self.pixel(shot, *point), self.pixel(before, *point)) for point in corners)
        else:
            def closed():
                return dialog not in self.windows_of_game()
        self.key("Return")
        try:
            wait_for("the dialog to close", closed, 5)
            return whole
        except Failure:
            pass
        # A key lost on a busy machine: a person presses again.
        self.retried("the dialog stayed open after Return: pressed again")
        self.key("Return")
        try:
            wait_for("the dialog to close", closed, 10)
            return whole
        except Failure:
            pass
        if not self.clicks_take_keys:
            fail("the dialog did not close")
        # The keys went elsewhere, as they do where the compositor hands them to a
        # window clicked while the dialog opened: a person clicks into the dialog,
        # beside its buttons, and types the reply afresh.
        self.retried("the dialog did not close: clicked into it, the reply typed again")
        left, _, _, bottom = dialog  # found by its pixels: only native Wayland sets clicks_take_keys
        self.click(left + 16, bottom - 16)
        self.key("ctrl+a")
        self.type(text)
        self.key("Return")
        wait_for("the dialog to close", closed, 10)
        return whole

    def solved(self, entry):
        """True once the entry's button has given way to its cell. The window
        repaints a moment after the dialog goes, later on a busy machine: an open
        button counts only once it has stayed so for two seconds."""
        self.wait_until_idle("the window to repaint after the dialog")
        open_since = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            seen = self.button_face(self.screenshot(), entry)
            if seen == WHITE:
                return True
            if seen != BUTTON_FACE:
                open_since = None  # the dialog's leftover pixels
            elif open_since is None:
                open_since = time.monotonic()
            elif time.monotonic() - open_since > 2:
                return False
            time.sleep(0.05)
        fail("neither button %d nor its cell shows" % entry)

    def run_processes(self):
        """Pids of what the run started and is still running: what carries its
        mark, and the browser's session, whose Chromium processes write their
        titles over their environment and the mark with it."""
        session = processes_in_session(self.browser.pid) if self.browser else []
        return sorted(set(processes_marked(self.run_mark) + session))

    def desktop_ticks(self):
        total = 0
        for pid in self.run_processes():
            with contextlib.suppress(OSError, IndexError, ValueError):
                fields = open("/proc/%d/stat" % pid).read().rpartition(")")[2].split()
                total += int(fields[11]) + int(fields[12])
        return total

    def wait_until_idle(self, what="what it was asked", quiet=0.3, seconds=15):
        """Waits until the game and its desktop (the X server, the compositor)
        have used no CPU for a while: `what` is carried out and on the screen."""
        last, since = self.desktop_ticks(), time.monotonic()
        deadline = since + seconds
        while time.monotonic() < deadline:
            time.sleep(0.05)
            ticks = self.desktop_ticks()
            if ticks != last:
                last, since = ticks, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        fail("the game and its desktop were still busy after %d s: waited for %s" % (seconds, what))

    def before_asking(self):
        """A screenshot to find the dialog against, with the pointer parked on the
        window's background, where a click's move does not show."""
        x, y = self.origin()
        self.point_at(x + 390, y + 330)
        # A loaded compositor draws the pointer's move late: the picture must not
        # hold it where it passed.
        self.wait_until_idle("the pointer's move to be drawn")
        return self.screenshot()

    def answer(self, entry, text, meanwhile=None):
        """One try, as a person would: click the button, type, press Return; with
        `meanwhile`, do that too while the dialog is open, before typing. True
        where the reply solved the entry."""
        return self._answer(entry, text, meanwhile)[0]

    def _answer(self, entry, text, meanwhile, again=False):
        """Whether the try solved the entry, and whether the field was read to hold
        the reply whole (None where it could not be read). `again`: an earlier try
        went before, whose reply may have solved the entry late."""
        before = self.before_asking()
        self.click_button(entry)
        try:
            dialog = self.wait_for_dialog(before, 5)
        except Failure:
            # A loaded compositor can miss a click; a person clicks again.
            self.retried("no dialog opened on button %d: clicked again" % entry)
            self.click_button(entry)
            try:
                dialog = self.wait_for_dialog(before)
            except Failure:
                if again and self.button_face(self.screenshot(), entry) == WHITE:
                    self.retried("button %d had gone: the earlier reply solved it, shown late" % entry)
                    return True, None
                raise
        if meanwhile:
            meanwhile()
        whole = self.reply(text, dialog, before)
        return self.solved(entry), whole

    def answer_until_solved(self, entry, text, meanwhile=None):
        """Answers until the reply solves the entry. Keys sent from outside can be
        lost under load, and a wrong reply changes nothing: where the field cannot
        be read the person simply tries again. A reply that the field held whole
        must solve it at once: the keys arrived, and it was the game that lost it."""
        for attempt in range(3):
            solved, whole = self._answer(entry, text, meanwhile, again=attempt > 0)
            if solved:
                return True
            if whole:
                fail("the field held %r whole and entry %d is not solved" % (text, entry))
            self.retried("button %d is still there after try %d" % (entry, attempt + 1))
        return False


def main(test):
    """Runs a test function with the arguments of its command line; prints its
    verdict and exits with it."""
    # A test runner's time-out ends the test by SIGTERM: clean up as on a failure.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("FAIL: stopped by signal %d" % number))
    try:
        test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
