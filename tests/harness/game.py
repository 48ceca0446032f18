"""The game as a player sees and plays it, on whatever screen it is on: a window
of the X display (or of an XWayland on it), a surface of a Wayland compositor
found by its pixels, or a page in a browser. Every scenario plays it through this
one interface; what differs between the screens is how the game's window and
its dialog are found, and how the dialog's field can be read."""
import os
import subprocess
import time

from .display import XWindows
from .pixels import BLUE, BUTTON_FACE, WHITE, alike, blue_box, changed, pixel
from .run import Failure, describe, fail, processes_marked, retried, wait_for

TITLE = "Зоривек"
WINDOW_SIZE = (399, 336)

# Where each clue button lies in the window: (left, top).
BUTTONS = {1: (72, 8), 2: (8, 40), 3: (8, 72), 4: (8, 104), 5: (40, 136),
           6: (40, 168), 7: (8, 232), 8: (104, 264), 9: (104, 296)}


class Game:
    """What every screen shares: the window's pixels, the player's clicks and
    keys, and the play of one reply after another."""

    def __init__(self, run, screen):
        self.run = run
        self.screen = screen
        # Set where a click on the window that the dialog blocks takes the keys from
        # the dialog: there a reply left unheard is typed again into the dialog.
        self.clicks_take_keys = False

    # Where ---------------------------------------------------------------------

    def origin(self):
        """The top left of the window's client area on the screen."""
        raise NotImplementedError

    def wait_for_dialog(self, before=None, seconds=10):
        """The open dialog, found against a screenshot from before it was asked for."""
        raise NotImplementedError

    def dialog_closed(self, dialog, before):
        """A check that the dialog has closed."""
        raise NotImplementedError

    def click_into_dialog(self, dialog):
        """A click on the dialog beside its buttons, as a person gives it the keys."""
        raise NotImplementedError

    def field_text(self):
        """What the open dialog's field holds; None where it cannot be read."""
        return None

    # Pixels --------------------------------------------------------------------

    def screenshot(self):
        return self.screen.screenshot()

    def cell_inside(self, image, row, column):
        """A cell's inside, within its frame, as an image."""
        x, y = self.origin()
        left, top = x + 8 + 32 * column + 4, y + 8 + 32 * row + 4
        return image.crop((left, top, left + 25, top + 25))

    def button_face(self, image, entry):
        """The face of a button, inside its border and away from its digit."""
        x, y = self.origin()
        left, top = BUTTONS[entry]
        return pixel(image, x + left + 5, y + top + 5)

    def blue_corner(self):
        """The top left of the blue on screen, which is the window's client area."""
        shot = self.screenshot()
        box = blue_box(shot)
        # The window is blue along its whole top.
        if box and box[2] - box[0] == WINDOW_SIZE[0] and pixel(shot, box[0] + 2, box[1] + 2) == BLUE:
            return box[0], box[1]
        return None

    # Input ---------------------------------------------------------------------

    def click(self, x, y):
        self.screen.click(x, y)

    def click_button(self, entry):
        x, y = self.origin()
        left, top = BUTTONS[entry]
        self.click(x + left + 16, y + top + 16)

    def key(self, *names):
        self.screen.key(*names)

    def type(self, text):
        self.screen.type(text)

    # Playing -------------------------------------------------------------------

    def before_asking(self):
        """A screenshot to find the dialog against, with the pointer parked on the
        window's background, where a click's move does not show."""
        x, y = self.origin()
        self.screen.point_at(x + 390, y + 330)
        # A loaded compositor draws the pointer's move late: the picture must not
        # hold it where it passed.
        self.run.wait_until_idle("the pointer's move to be drawn")
        return self.screenshot()

    def _typed_whole(self, text, dialog):
        """True once the open dialog's field holds the reply, typed again where
        keys were lost on the way; None where the field cannot be read."""
        if self.field_text() is None:
            return None
        for tries in range(3):
            try:
                wait_for("the reply in the field", lambda: self.field_text() == text, 3)
                return True
            except Failure:
                seen = self.field_text()
            if tries == 2:
                fail("the field read %r, never %r" % (seen, text))
            retried("the field read %r, not %r: keys lost on the way, typed again" % (seen, text))
            if self.clicks_take_keys:
                self.click_into_dialog(dialog)
            self.key("ctrl+a")
            self.type(text)

    def give_dialog_the_keys(self, dialog):
        """Where nothing gives the dialog the keyboard by itself, the player does."""

    def reply(self, text, dialog, before=None):
        """Types a reply into the open dialog and presses Return; waits until it
        closes. Where the field can be read, Return goes once the field holds the
        reply whole: then True, else None."""
        self.give_dialog_the_keys(dialog)
        self.type(text)
        whole = self._typed_whole(text, dialog)
        closed = self.dialog_closed(dialog, before)
        self.key("Return")
        try:
            wait_for("the dialog to close", closed, 5)
            return whole
        except Failure:
            pass
        # A key lost on a busy machine: a person presses again.
        retried("the dialog stayed open after Return: pressed again")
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
        retried("the dialog did not close: clicked into it, the reply typed again")
        self.click_into_dialog(dialog)
        self.key("ctrl+a")
        self.type(text)
        self.key("Return")
        wait_for("the dialog to close", closed, 10)
        return whole

    def solved(self, entry):
        """True once the entry's button has given way to its cell. The window
        repaints a moment after the dialog goes, later on a busy machine: an open
        button counts only once it has stayed so for two seconds."""
        self.run.wait_until_idle("the window to repaint after the dialog")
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
            retried("no dialog opened on button %d: clicked again" % entry)
            self.click_button(entry)
            try:
                dialog = self.wait_for_dialog(before)
            except Failure:
                if again and self.button_face(self.screenshot(), entry) == WHITE:
                    retried("button %d had gone: the earlier reply solved it, shown late" % entry)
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
            retried("button %d is still there after try %d" % (entry, attempt + 1))
        return False


class FoundByPixels(Game):
    """A game whose window and dialog nothing can be asked about: they are found on
    the screen by their pixels, as a person finds them."""

    found_at = None

    def origin(self):
        return self.found_at

    def wait_for_dialog(self, before=None, seconds=10):
        # Whatever changes beyond the window and its title bar.
        x, y = self.origin()
        window = (x - 8, y - 40, x + WINDOW_SIZE[0] + 8, y + WINDOW_SIZE[1] + 8)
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
        self.run.wait_until_idle("the dialog to grow into place")
        return opened() or box

    def dialog_closed(self, dialog, before):
        # Its corners show again what they covered.
        left, top, right, bottom = dialog
        corners = [(left + 6, top + 6), (right - 7, top + 6), (left + 6, bottom - 7), (right - 7, bottom - 7)]

        def closed():
            shot = self.screenshot()
            return all(alike(pixel(shot, *point), pixel(before, *point)) for point in corners)
        return closed

    def click_into_dialog(self, dialog):
        left, _, _, bottom = dialog
        self.click(left + 16, bottom - 16)


class DesktopProgram:
    """The game's process on a desktop: started in an environment of the test's,
    marked so that whatever it leaves running is found, and expected to end."""

    def _start_process(self, env, command):
        self.game_mark = "ZORIVEK_TEST_GAME=" + os.urandom(16).hex()
        name, value = self.game_mark.split("=")
        self.process = self.run.spawn(command, env=dict(env, **{name: value}), log="game.log")

    def check_running(self):
        if self.process.poll() is not None:
            fail("the game ended with status %d before its window appeared" % self.process.returncode)

    def expect_exit(self, expected=0, seconds=10):
        try:
            status = self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            fail("the game is still running")
        if status != expected:
            fail("the game ended with status %d, not %d" % (status, expected))
        # What the game started must have ended with it.
        time.sleep(0.2)
        left = processes_marked(self.game_mark)
        if left:
            fail("the game left processes running: " + "; ".join(describe(pid) for pid in left))


class WindowedGame(DesktopProgram, Game):
    """The game in a window of an X server (the display, or an XWayland on it),
    whose windows, frames and properties the server tells; under Wine too."""

    def __init__(self, run, screen, windows_env, game_class="zorivek", atspi=None):
        super().__init__(run, screen)
        self.windows = XWindows(run, windows_env)
        self.game_class = game_class
        self.window = None
        self.atspi = atspi
        # Whether a window manager frames the windows and gives them the keyboard.
        self.managed = True

    def start(self, env, command):
        """Starts the game and waits until its window is painted."""
        # What the screen showed before, to tell where anything was drawn while the
        # window came up.
        self.before_start = self.screenshot()
        self.start_area = self.windows.work_area()
        self.drawn_at_start = []
        self._start_process(env, command)
        self.window = self.find_window()
        # Where the window was first painted, to tell a later jump: a person sees a
        # window once it is painted, and a move before that is no jump.
        self.first_rect = wait_for("the window to be painted blue", self.painted_rect)
        # A compositor may still be fading the window in, a shade off every colour.
        self.run.wait_until_idle("the window to come up")
        return self.process

    def painted_rect(self):
        """The window's client area once it is painted there, else None."""
        rect = self.client_rect()
        return rect if pixel(self.watched_screenshot(), rect[0] + 2, rect[1] + 2) == BLUE else None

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

    def find_window(self, seconds=20):
        def search():
            self.check_running()
            self.watched_screenshot()
            # By class first: mutter 48's frames are windows of a client of its own,
            # which carry the game's title.
            for window in self.windows_of_game():
                if self.windows.title(window) == TITLE:
                    return window
            return None
        return wait_for("the game's window", search, seconds)

    def windows_of_game(self):
        """Visible top-level windows of the game's class: the window and any dialog."""
        return self.windows.of_class(self.game_class)

    def dialog(self):
        others = [w for w in self.windows_of_game() if w != self.window]
        return others[0] if others else None

    def client_rect(self, window=None):
        return self.windows.client_rect(window or self.window)

    def frame_extents(self, window=None):
        return self.windows.frame_extents(window or self.window)

    def frame_rect(self, window=None):
        return self.windows.frame_rect(window or self.window)

    def property(self, window, name):
        return self.windows.property(window, name)

    def work_area(self):
        return self.windows.work_area()

    def focus(self, window=None):
        self.windows.focus(window or self.window)

    def origin(self):
        x, y, _, _ = self.client_rect()
        return x, y

    def wait_for_dialog(self, before=None, seconds=10):
        return wait_for("the dialog to open", self.dialog, seconds)

    def dialog_closed(self, dialog, before):
        return lambda: dialog not in self.windows_of_game()

    def click_into_dialog(self, dialog):
        x, y, _, height = self.client_rect(dialog)
        self.click(x + 16, y + height - 16)

    def give_dialog_the_keys(self, dialog):
        if not self.managed:
            self.focus(dialog)
            time.sleep(0.2)

    def field_text(self):
        return self.atspi.dialog_field() if self.atspi else None

    def close_window(self, helper):
        """Asks the window to close as its close box does."""
        if not self.managed:
            self.run.run(helper, self.window, env=self.windows.env)
            return
        x, y, width, _ = self.client_rect()
        _, right, top, _ = self.frame_extents()
        # Every manager here puts the close box at the right end of the title bar.
        self.click(x + width + right - top // 2, y - top // 2)


class PaintedGame(DesktopProgram, FoundByPixels):
    """The game on a Wayland compositor of its own, which tells nothing of its
    surfaces: found by its pixels."""

    def start(self, env, command):
        self._start_process(env, command)

        def corner():
            self.check_running()
            return self.blue_corner()
        self.found_at = wait_for("the window to be painted blue", corner)
        self.run.wait_until_idle("the window to come up")
        return self.process


class PageGame(FoundByPixels):
    """The game as a page in a browser: the page's own screen, found by its pixels
    as a person finds it; its field read from the page."""

    def __init__(self, run, page, server):
        super().__init__(run, page)
        self.page = page
        self.server = server

    def open(self, loaded=True):
        """Opens the page; where `loaded`, waits until it has loaded whole,
        whatever it still fetches."""
        self.page.navigate(self.server.url, loaded)
        self.found_at = wait_for("the window to be painted blue", self.blue_corner, 60)
        # A page still fetching keeps the browser busy.
        if loaded:
            self.run.wait_until_idle("the page to come up")

    def field_text(self):
        return self.page.evaluate("document.getElementById('InputBox')?.open ? "
                                  "document.getElementById('InputBoxField').value : null")

