"""The browsers that the harness plays the web build in, each by the name a test
gives it, and the static web server on 127.0.0.1 that serves them the page."""
import contextlib
import os
import re
import signal
import subprocess
import sys

from . import chromium, firefox, session, webkit
from .display import SCREEN, XDisplay
from .game import PageGame
from .run import OnItsOwnRun, Run, fail, wait_for

# Each browser: its command line, where its log tells its driver's address, and
# its page.
BROWSERS = {
    "chromium": (chromium.command, chromium.address, chromium.ChromiumPage),
    "firefox": (firefox.command, firefox.address, firefox.FirefoxPage),
    "webkit": (webkit.command, webkit.address, webkit.WebKitPage),
}
# Those that run without a display; the others need the run's X server.
HEADLESS = ("chromium", "firefox")


def start_browser(run, name, headless=True, accessibility=False, preferences=None):
    """The browser, headless or on the run's X display (with its accessibility on
    for a screen reader), with `preferences` of its own kind over the harness's,
    in a session of its own, ended whole with the run; its one page, once its
    driver answers."""
    if name not in BROWSERS:
        fail("no such browser: " + name)
    command, address_in, page_class = BROWSERS[name]
    argv, env = command(run.work, headless=headless, accessibility=accessibility,
                        preferences=preferences)
    log = name + ".log"
    process = run.spawn(argv, env=dict(run.env, **env), log=log, new_session=True)
    address = wait_for("the browser's remote protocol", lambda: address_in(run.log(log)), 60)
    page = page_class(address)
    run.on_close(page.close)
    return page, process


class Server:
    """Serves a folder, as any static web server would, on 127.0.0.1 alone; again
    after stop, on a port of its own."""

    def __init__(self, run, folder):
        self.run = run
        self.folder = folder
        self.start()

    def start(self, folder=None):
        """Serves the folder, or `folder` (which may hold copies of it) instead."""
        self.process = self.run.spawn([sys.executable, "-u", "-m", "http.server", "--bind", "127.0.0.1",
                                       "--directory", folder or self.folder, "0"], log="server.log",
                                      stdout=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        port = re.search(r"port (\d+)", line)
        if not port:
            fail("the web server did not start: " + line + self.run.log("server.log"))
        self.url = "http://127.0.0.1:%s/" % port.group(1)

    def stop(self):
        """The network gone: the server ends, and nothing answers at its address."""
        self.process.kill()
        self.process.wait()


class Browser(OnItsOwnRun):
    """A context: the run, a browser with its one page, and the game's folder
    served to it. Headless, unless told otherwise or a screen reader is to read
    it: then on the run's X display, where as on a person's desktop a window
    manager gives the browser's window the focus, and with it the X server's
    keys, with a session bus and Orca, and a braille display where asked."""

    def __init__(self, name, site, headless=None, screen_reader=False, preferences=None, layout=None,
                 braille=False):
        self.name = name
        self.site = site
        self.headless = (not screen_reader if headless is None else headless) and name in HEADLESS
        if screen_reader and self.headless:
            fail("a screen reader reads a browser on the X server, not a headless one")
        self.wants_screen_reader = screen_reader
        self.wants_braille = braille
        # The browser's own settings for the run, as its command takes them, and
        # the X server's keyboard layout from the start.
        self.preferences = preferences
        self.layout = layout
        self.run = Run()
        self.display = self.screen_reader = None

    def start(self):
        if not self.headless:
            self.display = XDisplay(self.run)
            if self.layout:
                # Before anything else starts, as a session has it.
                self.display.set_layout(self.layout)
            session.start_bus(self.run)
            self.display.start_window_manager("openbox")
            if self.wants_screen_reader:
                self.screen_reader = session.ScreenReader(self.run, braille=self.wants_braille)
        self.page, self.process = start_browser(self.run, self.name, self.headless,
                                                accessibility=self.wants_screen_reader, preferences=self.preferences)
        self.page.emulate(*SCREEN)
        self.server = Server(self.run, self.site)

    def end_screen_reader(self):
        """Ends the browser, then Orca; Orca's debug log, whole."""
        self.page.close()
        with contextlib.suppress(OSError):
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait()
        return self.screen_reader.end()

    def open_game(self, loaded=True):
        """The page opened, once its window is painted; where `loaded`, once the
        page has loaded whole."""
        game = PageGame(self.run, self.page, self.server)
        game.open(loaded=loaded)
        return game


NAMES = {"chromium": "Chromium", "firefox": "Firefox ESR", "webkit": "WebKitGTK"}
# Each browser's application, as it names itself to screen readers.
ACCESSIBLE_NAMES = {"chromium": "Chromium", "firefox": "Firefox", "webkit": "MiniBrowser"}


def described(name, page):
    """The browser as a person names it, with its version."""
    return "%s %s" % (NAMES.get(name, name), page.version)


# Set by a caller who accepts that a browser the tests cannot drive is passed
# over; the test command never sets it.
ALLOW_UNDRIVABLE = "ZORIVEK_ALLOW_UNDRIVABLE_BROWSER"


def playable(page, name):
    """Whether the tests can drive the browser's page. One they cannot fails the
    test, unless the caller allows it, and then is said to be passed over."""
    if page.drivable:
        return True
    if os.environ.get(ALLOW_UNDRIVABLE) != "1":
        fail("%s cannot be driven: %s (%s=1 passes it over)" % (name, page.drivable_not, ALLOW_UNDRIVABLE))
    print("%s passed over: %s" % (name, page.drivable_not))
    return False
