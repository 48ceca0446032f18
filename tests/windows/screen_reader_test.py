"""A blind player's game on Windows, by keys alone, as NVDA or Narrator is told
it through UI Automation: the tests' own client (tests/windows/uia_client.cpp)
runs beside the Windows build under Wine 10, reads every control, hears each
focus change, and the solved word is seen told. The steps are those of
tests/desktop/screen_reader_test.py, where Orca says them on Linux. Keys come as
a Russian keyboard sends them: by their keycodes, in the layout `us,ru` with the
Russian group locked, or `ru` alone.
Wine 10 takes UiaRaiseNotificationEvent as a stub, and no client can subscribe
to notifications there: the game's call is seen in the line that Wine writes for
it, with its arguments; where Wine lets the client subscribe, the client's own
event is taken instead. Wine 8 has no client at all (its CUIAutomation is not
registered).
Usage: python3 -m tests.windows.screen_reader_test ZORIVEK_EXE UIA_CLIENT_EXE WINE_PREFIX CLOSE_WINDOW [us,ru|ru]"""
import time

from ..harness.desktop import Desktop
from ..harness.run import Failure, fail, main, summary, wait_for
from ..harness.wine import TELLS_STUBS, Control, stub_notifications
from ..scenes import CELL_1, CELL_2, CLUES, KEYWORD_1, SOLVED_2

TITLE = "Зоривек"
# UI Automation's NotificationKind_ActionCompleted and
# NotificationProcessing_ImportantAll: the word is the outcome of the reply, and is
# told whole although the focus moves on at once.
ACTION_COMPLETED, IMPORTANT_ALL = 2, 0


def button(entry):
    return Control("button", "Form1.Command%d" % entry, "Вопрос %d" % entry, CLUES[entry], False)


def cell(number, name):
    return Control("edit", "Form1.Text1_%d" % number, name, "", False)


# The dialog's field, named by its prompt, the clue.
FIELD_2 = Control("edit", "", CLUES[2], "", False)

# One row a step: what the player does, the control that must then have the focus,
# and the control that the dialog closing hands the focus back to on the way.
STEPS = [
    ("Tab to the first cell, under button 1", [("Tab", 1)], cell(0, CELL_1), None),
    ("Tab to the keyword's first letter", [("Tab", 2)], cell(2, KEYWORD_1), None),
    ("Tab to the cell under button 2", [("Tab", 7)], cell(9, CELL_2), None),
    ("Tab on to button 2", [("Tab", 7)], button(2), None),
    ("Space opens clue 2", [("space", 1)], FIELD_2, None),
    ("a wrong reply", [("type", "энергии"), ("Return", 1)], button(2), None),
    ("Space again", [("space", 1)], FIELD_2, None),
    ("Cancel", [("Escape", 1)], button(2), None),
    ("Space once more", [("space", 1)], FIELD_2, None),
    ("the right word typed, and Return on it", [("type", "энергия"), ("Return", 1)], button(3), button(2)),
    ("round to a revealed cell", [("Tab", 17)], cell(9, "Слово 2, буква 1 из 7"), None),
]

# What the cells are named, where they differ most: the first and the keyword's
# letters, the first under button 2 (while it is there), the row shown from the
# start, the last cell.
CELL_NAMES = {0: CELL_1, 2: KEYWORD_1, 9: CELL_2,
              55: "Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10", 80: "Слово 9, буква 6 из 6"}


def same(seen, wanted):
    """The same control, its focus aside."""
    return seen._replace(focused=False) == wanted._replace(focused=False)


def check_window(controls, solved=False):
    """Right below the window, its nine buttons (less button 2 once `solved`),
    each named by its number and described by its clue, and its 81 cells, each
    told apart by its name; nothing else."""
    buttons = sorted(c._replace(focused=False) for c in controls if c.type == "button")
    cells = {int(c.id.rpartition("_")[2]): c for c in controls
             if c.type == "edit" and c.id.startswith("Form1.Text1_")}
    if buttons != sorted(button(entry) for entry in range(1, 10) if not (solved and entry == 2)):
        fail("the buttons are %r" % buttons)
    if len(controls) != len(buttons) + 81 or sorted(cells) != list(range(81)):
        fail("the window holds %r besides its buttons, not its 81 cells alone"
             % [c for c in controls if c.type != "button"])
    if len({c.name for c in cells.values()}) != 81 or any(c.description for c in cells.values()):
        fail("the cells are not told apart by their names alone: %r" % cells)
    names = {**CELL_NAMES, **({9: "Слово 2, буква 1 из 7"} if solved else {})}
    wrong = {n: cells[n].name for n, name in names.items() if cells[n].name != name}
    if wrong:
        fail("cells named %r, not %r" % (wrong, {n: names[n] for n in wrong}))


def check_focus_in_tree(controls, wanted):
    """One control has the focus, the one wanted (the window that holds it
    has it too, as Windows tells it of the window's handle)."""
    focused = [c for c in controls if c.focused and c.type != "window"]
    if len(focused) != 1 or not same(focused[0], wanted):
        fail("the tree gives the focus to %r, not %r" % (focused, wanted))


def check_dialog(controls):
    """The dialog as a window of its own, named as its button is, its prompt in a
    label and as the field's name, and OK and Cancel in a group without a name
    (Qt's button box)."""
    seen = [(c.type, c.name) for c in controls]
    wanted = [("window", "Вопрос 2"), ("text", CLUES[2]), ("edit", CLUES[2]), ("group", ""), ("button", "OK"),
              ("button", "Отмена")]
    if sorted(seen) != sorted(wanted) or seen[0] != wanted[0]:
        fail("the dialog holds %r, not %r" % (seen, wanted))


class Player:
    """The player's side: keys by their keycodes, and what the client hears
    after each."""

    def __init__(self, desktop, game, client):
        self.desktop = desktop
        self.keyboard = desktop.display.keyboard
        self.game = game
        self.client = client

    def do(self, key, argument):
        if key == "type":
            # At a person's pace.
            self.keyboard.type(argument, delay=0.25)
            return
        for _ in range(argument):
            self.keyboard.key(key)
        if key in ("space", "Return", "Escape"):
            opens = key == "space"
            wait_for("the dialog to " + ("open" if opens else "close"),
                     lambda: (self.game.dialog() is not None) == opens, 10)

    def step(self, keys, wanted):
        """The focus changes that the keys made, once the one onto `wanted` has
        come and nothing more for a moment."""
        mark = self.client.seen()
        for key, argument in keys:
            self.do(key, argument)
        self.client.wait_for_focus(mark, lambda seen: same(seen, wanted), "%s %r" % (wanted.type, wanted.name))
        self.client.wait_until_quiet()
        return self.client.since(mark, "focus")


def check_step(step, keys, changes, wanted, handed_back):
    """A focus change for each Tab, onto a control after another, or for Space,
    Return or Escape onto the control wanted (by way of the button that the
    closing dialog hands the focus back to first, where it is given); the last
    onto the one wanted. Wine tells of a window as a whole as well, as it
    activates one: those changes are left aside."""
    onto = [c for c in changes if c.type != "window"]
    tabs = sum(count for key, count in keys if key == "Tab")
    allowed = [wanted] + ([handed_back] if handed_back else [])
    if tabs:
        right = len(onto) == tabs and all(not same(a, b) for a, b in zip(onto, onto[1:]))
    else:
        right = bool(onto) and all(any(same(c, a) for a in allowed) for c in onto)
    if not right or not same(onto[-1], wanted):
        fail("%s: the focus changes were %r, not onto %r" % (step, changes, wanted))


def told(desktop, client, watching):
    """The notifications told so far: to the client where it could subscribe,
    else in Wine's line for each call."""
    return client.since(0, "notification") if watching else stub_notifications(desktop.log("game.log"))


def test(path, client_path, prefix, close_helper, layout="us,ru"):
    if layout not in ("us,ru", "ru"):
        fail("no such layout: " + layout)
    with Desktop("openbox", wine_prefix=prefix, layout=layout) as desktop:
        if desktop.wine.version < 10:
            fail("Wine %d has no UI Automation client: this needs Wine 10" % desktop.wine.version)
        desktop.display.russian_keyboard(alone=layout == "ru")
        game = desktop.start_game(path, env=dict(desktop.env, WINEDEBUG=TELLS_STUBS))
        client = desktop.wine.uia_client(client_path)
        watching = client.watch(TITLE)
        player = Player(desktop, game, client)

        # The whole tree once: the window, and nothing below its controls.
        started = time.monotonic()
        tree = client.tree(TITLE)
        tree_seconds = time.monotonic() - started
        if (tree[0].type, tree[0].id, tree[0].name) != ("window", "Form1", TITLE):
            fail("the tree starts at %r, not the window" % (tree[0],))
        check_window(tree[1:])
        check_focus_in_tree(tree, button(1))

        transcript = []
        solved = False
        for step, keys, wanted, handed_back in STEPS:
            changes = player.step(keys, wanted)
            check_step(step, keys, changes, wanted, handed_back)
            transcript.append((step, changes))
            if wanted == FIELD_2:
                check_dialog(client.tree("Вопрос 2"))
            if handed_back:
                solved = True
                # The call goes out once the dialog has gone: it may come a moment later.
                try:
                    wait_for("the solved word told", lambda: told(desktop, client, watching), 5)
                except Failure:
                    pass
            said = told(desktop, client, watching)
            if len(said) != int(solved):
                fail("%s: %d notifications told, not %d: %r" % (step, len(said), int(solved), said))
            if said and said[0] != (ACTION_COMPLETED, IMPORTANT_ALL, SOLVED_2, "WordSolved"):
                fail("the solved word was told as %r" % (said[0],))
            if any(key in ("Return", "Escape") for key, _ in keys):
                # As the dialog went: nothing changed but for the word solved.
                controls = client.tree(TITLE, children_alone=True)
                check_window(controls, solved)
                check_focus_in_tree(controls, wanted)

        desktop.display.check_keymap()
        for step, changes in transcript:
            print("%s: %s" % (step, " | ".join("%s %s" % (c.type, c.name) for c in changes)))
        print("the window's tree read in %.1f s; the solved word told %s" %
              (tree_seconds, "to the client" if watching else "in Wine's line for the call"))
        game.close_window(close_helper)
        game.expect_exit(0)
        summary("a UI Automation client under Wine %d read the Windows build, typed on %s"
                % (desktop.wine.version, layout))


if __name__ == "__main__":
    main(test)
