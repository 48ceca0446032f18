"""A desktop of the test's own for the real game: a private X server with no
window manager, one of the window managers, or GNOME's compositor nested for
Wayland; a session bus or none; a runtime folder or none; the Orca screen
reader; Wine for the Windows build."""
from . import session
from .display import WINDOW_MANAGERS, XDisplay
from .game import PaintedGame, WindowedGame
from .run import OnItsOwnRun, Run, fail
from .wine import Wine

DESKTOPS = ["none", "wayland"] + list(WINDOW_MANAGERS)


class Desktop(OnItsOwnRun):
    """A context: the run, its X display with the chosen desktop on it, and what
    else the test asked for (a screen reader, with a braille display where
    asked); the game is started on it with start_game."""

    def __init__(self, desktop="none", bus=True, runtime_dir=True, keys="", screen_reader=False, wine_prefix=None,
                 layout=None, braille=False):
        if desktop not in DESKTOPS:
            fail("no such desktop: " + desktop)
        if screen_reader and not bus:
            fail("a screen reader talks to the game over the session bus")
        self.desktop = desktop
        self.bus = bus
        self.keys = keys
        self.wants_screen_reader = screen_reader
        self.wants_braille = braille
        self.wine_prefix = wine_prefix
        # The X server's keyboard layout from the start, where asked (set_layout).
        self.layout = layout
        self.run = Run(runtime_dir=runtime_dir)
        self.screen_reader = None
        self.wine = None
        self.wayland_env = self.xwayland_env = None

    def start(self):
        self.display = XDisplay(self.run)
        if self.keys and (self.desktop == "wayland" or self.wine_prefix):
            # The nested compositor takes its keymap from the X server as it starts,
            # and keys remapped later never reach it; Wine reads only the layout's
            # own keys.
            self.display.set_layout("ru")
        elif self.keys:
            self.display.add_keys(self.keys)
        if self.layout:
            # Before anything else starts, as a session has it.
            self.display.set_layout(self.layout)
        if self.bus:
            session.start_bus(self.run)
        if self.desktop == "wayland":
            self.wayland_env, self.xwayland_env = self.display.start_nested_wayland()
        elif self.desktop in WINDOW_MANAGERS:
            self.display.start_window_manager(self.desktop)
        if self.wants_screen_reader:
            self.screen_reader = session.ScreenReader(self.run, braille=self.wants_braille)
        if self.wine_prefix:
            self.wine = Wine(self.run, self.wine_prefix)

    def start_game(self, game, env=None, command=None, read_fields=False):
        """Starts the game (a path, or with `command` a whole command line) and
        waits until its window is painted. With `read_fields`, and a session bus,
        the game is on the session's accessibility bus and a reply is read in the
        dialog's field before Return. Where the environment has no X display
        (native Wayland), the game is found by its pixels."""
        env = dict(env if env is not None else self.env)
        command = command or (["wine", game] if self.wine_prefix else [game])
        screen = self.display.screen
        if "DISPLAY" not in env:
            started = PaintedGame(self.run, screen)
            started.start(env, command)
            return started
        readable = read_fields and "DBUS_SESSION_BUS_ADDRESS" in env and not self.wine_prefix
        if readable:
            env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        atspi = session.AtSpi(env, "zorivek") if readable else None
        # Where the game's windows are asked about: the X server, or XWayland on it.
        windows_env = env if env["DISPLAY"] != self.display.name else self.env
        started = WindowedGame(self.run, screen, windows_env,
                               game_class="zorivek.exe" if self.wine_prefix else "zorivek", atspi=atspi)
        started.managed = self.desktop != "none"
        started.start(env, command)
        return started
