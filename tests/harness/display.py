"""The X display of a run: a private Xvfb, the window managers and the nested
Wayland compositor that tests put on it, its keyboard (an XKB layout of a
person's, its keys pressed by their keycodes), what it says of its windows, and
a screen for the player: its pixels, the pointer and keys."""
import ctypes
import glob
import os
import re
import select
import subprocess
import time

from PIL import ImageGrab

from .run import fail, wait_for

SCREEN = (1024, 768)

# The desktops a test can ask for, each with the command that starts its manager.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "mutter": ["mutter", "--x11", "--replace", "--sm-disable"],
    # Tells no frame before it maps a window; its toolbar takes the screen's foot.
    "fluxbox": ["fluxbox"],
}


class XScreen:
    """A player's screen on an X display: its pixels, the pointer and keys, sent
    through the X server as a person's would be. The one screen of the harness
    for a desktop; each browser gives the same for its page."""

    def __init__(self, display, nested=False):
        self.display = display
        # A compositor nested in the X server misses a move within its output, but
        # not one from its corner.
        self.nested = nested

    def screenshot(self):
        return ImageGrab.grab(xdisplay=self.display.name)

    def point_at(self, x, y):
        corner = ["mousemove", "0", "0", "sleep", "0.2"] if self.nested else []
        self.display.run("xdotool", *corner, "mousemove", str(x), str(y), "sleep", "0.2")

    def click(self, x, y):
        self.point_at(x, y)
        self.display.run("xdotool", "click", "1")

    def key(self, *names, delay=0.04):
        self.display.run("xdotool", "key", "--delay", str(round(delay * 1000)), *names)

    def type(self, text, delay=0.04):
        self.display.run("xdotool", "type", "--delay", str(round(delay * 1000)), text)


class Keyboard:
    """The X server's keyboard as a person's is: a layout of XKB's own, and keys
    pressed by their keycodes (through XTest), with Shift for a key's second
    level. Unlike xdotool, it never remaps a key for a letter the layout lacks,
    nor switches the layout's group around each key: a letter the active group
    has no key for is a failure."""

    CORE_KEYBOARD = 0x100  # XkbUseCoreKbd
    MODIFIERS = {"shift": "Shift_L", "ctrl": "Control_L", "alt": "Alt_L", "super": "Super_L"}

    def __init__(self, display):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.xkb = ctypes.CDLL("libxkbcommon.so.0")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
        self.x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
        self.x11.XStringToKeysym.restype = ctypes.c_ulong
        self.x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x11.XkbLockGroup.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint]
        self.x11.XkbGetState.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_void_p]
        self.x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                              ctypes.POINTER(ctypes.c_int)]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xkb.xkb_keysym_to_utf32.restype = ctypes.c_uint32
        self.xkb.xkb_keysym_to_utf32.argtypes = [ctypes.c_uint32]
        self.display = self.x11.XOpenDisplay(display.encode())
        if not self.display:
            fail("no X display " + display)

    def close(self):
        if self.display:
            self.x11.XCloseDisplay(self.display)
            self.display = None

    def group(self):
        """The layout's active group: 0 for the first layout of setxkbmap's list."""
        state = (ctypes.c_ubyte * 18)()  # XkbStateRec; its first byte is the group
        self.x11.XkbGetState(self.display, self.CORE_KEYBOARD, state)
        return state[0]

    def lock_group(self, group):
        """As a person's Alt+Shift leaves it: the group stays until changed again."""
        self.x11.XkbLockGroup(self.display, self.CORE_KEYBOARD, group)
        self.x11.XSync(self.display, 0)
        wait_for("the keyboard's group %d" % group, lambda: self.group() == group, 5)

    def _keys(self):
        low, high = ctypes.c_int(), ctypes.c_int()
        self.x11.XDisplayKeycodes(self.display, ctypes.byref(low), ctypes.byref(high))
        return range(low.value, high.value + 1)

    def find(self, wanted, group=None):
        """(keycode, level) of the first key whose keysym in the group (the active
        one unless told) is `wanted`, a keysym's number or a predicate on it; a key
        of a single group (Tab, Return, the modifiers), which every group shares,
        counts too. None where the layout has no such key."""
        group = self.group() if group is None else group
        matches = wanted if callable(wanted) else (lambda keysym: keysym == wanted)
        for keycode in self._keys():
            for level in (0, 1):
                keysym = self.x11.XkbKeycodeToKeysym(self.display, keycode, group, level)
                if not keysym and group:
                    if self.x11.XkbKeycodeToKeysym(self.display, keycode, group, 0):
                        continue  # the key has a group of its own here, with nothing at this level
                    keysym = self.x11.XkbKeycodeToKeysym(self.display, keycode, 0, level)
                if keysym and matches(keysym):
                    return keycode, level
        return None

    def keysym(self, name):
        keysym = self.x11.XStringToKeysym(name.encode())
        if not keysym:
            fail("no keysym named %r" % name)
        return keysym

    def _tap(self, keycodes, hold=0.02):
        """Presses the keys in order and lets them go in reverse."""
        for keycode in keycodes:
            self.xtest.XTestFakeKeyEvent(self.display, keycode, 1, 0)
            self.x11.XSync(self.display, 0)
        time.sleep(hold)
        for keycode in reversed(keycodes):
            self.xtest.XTestFakeKeyEvent(self.display, keycode, 0, 0)
        self.x11.XSync(self.display, 0)

    def _chord(self, held, keycode, level):
        shift = self.find(self.keysym("Shift_L"))[0]
        codes = []
        for name in held:
            found = self.find(self.keysym(self.MODIFIERS.get(name, name)))
            if not found:
                fail("the layout has no key %s" % name)
            codes.append(found[0])
        if level == 1 and shift not in codes:
            codes.append(shift)
        return codes + [keycode]

    def key(self, *names, delay=0.15):
        """Keys by their keysyms' names, with modifiers as in "ctrl+a"."""
        for name in names:
            self._press(name)
            time.sleep(delay)

    def _press(self, name):
        *held, last = name.split("+")
        # A shortcut's letter by the key that carries it in the first group, as a
        # person presses Ctrl and the key marked A with the Russian group on.
        found = self.find(self.keysym(last)) or (held and self.find(self.keysym(last), 0))
        if not found:
            fail("the layout's group %d has no key %s" % (self.group(), last))
        self._tap(self._chord(held, *found))

    def type(self, text, delay=0.12):
        """Each letter by the key that gives it in the active group."""
        for letter in text:
            found = self.find(lambda keysym: self.xkb.xkb_keysym_to_utf32(keysym) == ord(letter))
            if not found:
                fail("the layout's group %d has no key for %r" % (self.group(), letter))
            self._tap(self._chord([], *found))
            time.sleep(delay)


class XDisplay:
    """A private Xvfb of the run's, with -noreset so that its keymap lasts, and
    with `arguments` of the test's (-auth, say: then the run's environment names
    the key that lets its clients in)."""

    def __init__(self, run, arguments=()):
        self.run_ = run
        read, write = os.pipe()
        run.spawn(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp",
                   "-noreset", *arguments], pass_fds=(write,), log="xvfb.log")
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        # Read only once there is something to read, so that the deadline holds.
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read], [], [], left)[0]:
                os.close(read)
                fail("Xvfb did not write its display number within 20 s: " + run.log("xvfb.log"))
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            fail("Xvfb did not start: " + run.log("xvfb.log"))
        self.name = ":" + number.decode().strip()
        run.env["DISPLAY"] = self.name
        self.env = run.env
        wait_for("Xvfb to take clients",
                 lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True).returncode == 0)
        self.screen = XScreen(self)
        # The layout that set_layout() gave the server, and the keyboard on it.
        self.layout = None
        self.keyboard = None

    def run(self, *command, check=True):
        return self.run_.run(*command, env=self.env, check=check)

    # The keyboard --------------------------------------------------------------

    def set_layout(self, layout):
        """An XKB layout list of setxkbmap's, its first group active; the display's
        keyboard then presses its keycodes, as a keyboard sends them."""
        self.run("setxkbmap", "-layout", layout)
        self.layout = layout
        if not self.keyboard:
            self.keyboard = Keyboard(self.name)
            self.run_.on_close(self.keyboard.close)

    def russian_keyboard(self, alone=False):
        """The keyboard a Russian pupil has: `us,ru` with the Russian group locked,
        as Alt+Shift leaves it, or with `alone` the layout `ru` alone. Where a
        page's address is typed first in Latin letters, set it after: on `ru`
        alone no key gives one."""
        layout = "ru" if alone else "us,ru"
        if self.layout != layout:
            self.set_layout(layout)
        self.keyboard.lock_group(0 if alone else 1)
        self.check_keymap()

    def check_keymap(self, letters="энергия"):
        """Fails where the X server's keymap gives the letters by remapped keys
        (U+04xx keysyms, as xdotool's type and add_keys make them), not by the
        layout's own Cyrillic keysyms."""
        keymap = self.run("xkbcomp", "-xkb", self.name, "-")
        remapped = sorted({letter for letter in letters if re.search(r"\bU%04X\b" % ord(letter), keymap, re.I)})
        if remapped:
            fail("the keymap holds remapped keys for %r" % "".join(remapped))
        if "Cyrillic_e" not in keymap:
            fail("the keymap has no Russian layout")

    def add_keys(self, letters):
        """xdotool types a letter missing from the keymap by remapping a key on the
        fly, which drops or swaps letters under load: give each its own key first."""
        free = [line.split()[1] for line in self.run("xmodmap", "-pke").splitlines() if len(line.split()) == 3]
        for keycode, letter in zip(free, sorted(set(letters))):
            self.run("xmodmap", "-e", "keycode %s = U%04X" % (keycode, ord(letter)))

    # Window managers -------------------------------------------------------------

    def start_window_manager(self, name):
        command = WINDOW_MANAGERS[name]
        self.run_.spawn(command, log="wm.log")
        wait_for(command[0] + " to manage the screen", self.window_manager_running)
        # It may still be drawing the desktop's background and panels.
        self.run_.wait_until_idle(command[0] + " to draw the desktop")

    def window_manager_running(self):
        return "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False)

    def start_nested_wayland(self):
        """GNOME's compositor nested in the X server, with its XWayland beside it:
        the environments of a client of each."""
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="%dx%d" % SCREEN)
        self.run_.spawn(["mutter", "--nested", "--wayland", "--wayland-display=wl-zorivek"], env=env, log="wm.log")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "wl-zorivek")
        wait_for("the compositor's socket", lambda: os.path.exists(socket))
        wayland_env = dict(self.env, WAYLAND_DISPLAY="wl-zorivek")
        del wayland_env["DISPLAY"]
        # As a session on it has them: the XWayland display, and the key to it.
        display = wait_for("the compositor's XWayland display",
                           lambda: re.findall(r"Using public X11 display (:\d+)", self.run_.log("wm.log")))
        key = wait_for("the XWayland key", lambda: glob.glob(
            os.path.join(self.env["XDG_RUNTIME_DIR"], ".mutter-Xwaylandauth.*")))
        xwayland_env = dict(wayland_env, DISPLAY=display[0], XAUTHORITY=key[0])
        self.screen = XScreen(self, nested=True)
        # Its output fills the screen once it draws; until then the X server is black.
        wait_for("the compositor to draw",
                 lambda: self.screen.screenshot().getpixel((SCREEN[0] // 2, 10)) != (0, 0, 0))
        return wayland_env, xwayland_env


class XWindows:
    """What an X server (the display itself, or an XWayland on it) says of its
    windows and their frames."""

    def __init__(self, run, env):
        self.run_ = run
        self.env = env

    def run(self, *command, check=True):
        return self.run_.run(*command, env=self.env, check=check)

    def of_class(self, name):
        """Visible top-level windows of a class: the game's window and any dialog."""
        return self.run("xdotool", "search", "--onlyvisible", "--class", "^%s$" % name, check=False).split()

    def title(self, window):
        return self.run("xdotool", "getwindowname", window, check=False).strip()

    def client_rect(self, window):
        """(x, y, width, height) of a window's client area on the screen."""
        info = self.run("xwininfo", "-id", window)
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s*(-?\d+)",
                                 info, re.M))
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def frame_extents(self, window):
        """(left, right, top, bottom) that the window manager puts around a window."""
        found = re.findall(r"\d+", self.property(window, "_NET_FRAME_EXTENTS"))
        return tuple(int(n) for n in found) if len(found) == 4 else (0, 0, 0, 0)

    def frame_rect(self, window):
        x, y, width, height = self.client_rect(window)
        left, right, top, bottom = self.frame_extents(window)
        return (x - left, y - top, width + left + right, height + top + bottom)

    def property(self, window, name):
        """A window's property as xprop writes its value, or the root's for "root";
        empty when it has none."""
        where = ["-root"] if window == "root" else ["-id", window]
        found = re.match(r"^\S+\(\w+\)\s*[=:]\s*(.*)", self.run("xprop", *where, name), re.S)
        return found.group(1).strip() if found else ""

    def work_area(self):
        """(x, y, width, height) that the manager leaves to windows: the screen less
        its panels."""
        found = re.findall(r"\d+", self.property("root", "_NET_WORKAREA"))
        return tuple(int(n) for n in found[:4]) if len(found) >= 4 else (0, 0) + SCREEN

    def focus(self, window):
        self.run("xdotool", "windowfocus", "--sync", window)
