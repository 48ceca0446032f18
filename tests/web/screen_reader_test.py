"""A blind player's game in the browser, by keys alone, with Orca reading the page
in Chromium, Firefox or WebKitGTK's MiniBrowser on the test's X display: what
Orca says after each step is taken from speech-dispatcher's log and checked, and
what it shows on a braille display from its own debug log, as on the desktop
(tests/desktop/screen_reader_test.py), where the browsers let Orca say and show
it; what they do not, Orca's own debug log must show the cause of.
Keys come as a Russian keyboard sends them: by their keycodes, in the layout
`us,ru` with the Russian group locked, or `ru` alone. In Chromium Orca writes to
a braille display too, BRLTTY's virtual one: at each step it shows the line
that Orca's log says it sent, and at the key steps, where Orca said them whole,
what a player reads there.
Usage: python3 -m tests.web.screen_reader_test SITE_FOLDER chromium|firefox|webkit [us,ru|ru]"""
import os
import re
import time

from ..exemptions import BRAILLE, CURSOR, SPEECH, braille_steps, field, judge, kept, left_out_in, missing_from, spaced
from ..harness import braille as brltty
from ..harness.browsers import ACCESSIBLE_NAMES, Browser, described, playable
from ..harness.run import Failure, fail, main, retried, summary, wait_for
from ..harness.session import AtSpi, braille_by_step, braille_lines, log_by_step, write_orca_settings
from ..scenes import CELL_1, CELL_2, CLUES, KEYWORD_1, SOLVED_2

CLUE_2, CLUE_3 = CLUES[2], CLUES[3]

# What a browser or Orca leaves out whatever the page does (tests/exemptions.py),
# each with the line of Orca's debug log that shows why.
LEFT_OUT = {
    # Chromium hands Orca 43 a Cyrillic key under the key's X name (`ru`), or
    # under the first group's keysym (`us,ru`: "apostrophe" for э); Orca 43 echoes
    # no such name, or the Latin one. Orca 48 reads the keys from the X server.
    ("chromium", 43, "typed"): ("letters", r"event_string=\((?:Cyrillic_\w+|[!-~])\)", True),
    # The focus comes back to the button once the dialog is gone; where Orca 43's
    # web script finds no place in the page for its last one, the field just gone,
    # it moves to the button without a word, and leaves its braille display as it
    # was ("Setting locusOfFocus to existing locusOfFocus" follows).
    ("chromium", 43, "back"): (None, r"Changing locusOfFocus from \[[^]]*\] to \[push button \| Вопрос \d\]\. "
                               r"Notify: False", False, (SPEECH, BRAILLE)),
    # Chromium tells of an entry's caret before its focus (the dialog's field, a
    # cell's); where Orca 48 takes the caret first, it moves into the entry
    # without a word, and the focus then finds it there (the clue buttons keep
    # Orca in focus mode, so the letters still reach the field; the page makes
    # it rarer for the dialog, web/form1.cpp, ShowInputBox). And Orca 48's
    # web script speaks a dialog that the focus enters by the dialog's text (its
    # prompt), not by its name and role (speech_generator.py, _generate_dialog);
    # so in Firefox.
    ("chromium", 48, "opened"): [(None, r"Editable object is not \(yet\) the locus of focus", False),
                                 ("dialog", r"_generate_new_ancestors: \[\[\d\. ", True)],
    ("firefox", 48, "opened"): ("dialog", r"_generate_new_ancestors: \[\[\d\. ", True),
    # WebKitGTK (2.50, 2.54) sends no AT-SPI event when the text of a live region
    # changes (nor of any text that cannot be edited): a solved word is never
    # told. Orca reads MiniBrowser with a toolkit's script, not its web script:
    # Orca 43 with WebKitGtk's, which has no live regions, Orca 48 with GTK's.
    ("webkit", 43, "solved"): (SOLVED_2, r"Script is <orca\.scripts\.toolkits\.WebKitGtk\.script", True,
                               (SPEECH, BRAILLE)),
    ("webkit", 48, "solved"): (SOLVED_2, r"children-changed:add for \[landmark\] in MiniBrowser \(gtk [\d.]+\) "
                                         r"\(\d+, 0, \[status bar\]\)", True, (SPEECH, BRAILLE)),
}


# A cell that Tab moves into may be entered silently, as the dialog's field above:
# its name left out where Orca's log shows that silent move into that cell. Orca
# still shows the cell on a braille display there, as it shows the field: the
# caret's event that it moves by goes on to its default script, which puts the
# entry's line on the display (default.py, _presentTextAtNewCaretPosition).
LEFT_OUT[("chromium", 48, "moved")] = [
    (cell, r"Editable object is not \(yet\) the locus of focus\.\n.*Setting context and focus to: \[entry: '%s'\]"
     % re.escape(cell), False)
    for cell in (CELL_1, KEYWORD_1, CELL_2)]


def tabs(count):
    return [("Tab", None)] * count


# One row a step: what the player does, its kind, what Orca must then say (each
# text a part of some utterance; "letters": each letter typed, echoed), what its
# braille display must show (each text a part of some line; CURSOR: after the
# typed word; kept: shown as a message, and left there), and what it must not say.
OPENED = ("opened", ["dialog", CLUE_2 + " entry"], [field(CLUE_2)])
# Orca in browse mode takes a letter on one of its quick-navigation keys for a
# command ("No more tables."), and the letter never reaches the field.
BROWSED = ["No more"]
# A clue button, which opens a dialog, keeps Orca in focus mode, as the cells do:
# where Orca moves into the dialog's field silently, it is still in focus mode there.
STEPS = [
    ("Tab to the first cell, under button 1", tabs(1), "moved", [CELL_1], [field(CELL_1)], []),
    ("Tab to the keyword's first letter", tabs(2), "moved", [KEYWORD_1], [field(KEYWORD_1, "А")], []),
    ("Tab on to button 2", tabs(14), "moved", [CELL_2, "Вопрос 2", CLUE_2.strip()], [field(CELL_2), "Вопрос 2"],
     ["Browse mode"]),
    ("Space opens clue 2", [("space", None)], *OPENED, []),
    ("a wrong reply typed", [("type", "энергии")], "typed", ["letters"], [field(CLUE_2, "энергии"), CURSOR], BROWSED),
    ("Return on it", [("Return", None)], "back", ["Вопрос 2"], ["Вопрос 2"], ["разгадано"]),
    ("Space again", [("space", None)], *OPENED, []),
    ("Cancel", [("Escape", None)], "back", ["Вопрос 2"], ["Вопрос 2"], ["разгадано"]),
    ("Space once more", [("space", None)], *OPENED, []),
    ("the right word typed", [("type", "энергия")], "typed", ["letters"], [field(CLUE_2, "энергия"), CURSOR],
     BROWSED),
    ("Return on it, right", [("Return", None)], "solved", [SOLVED_2, "Вопрос 3", CLUE_3],
     ["Вопрос 3", SOLVED_2, kept(SOLVED_2)], []),
    ("Space on button 3", [("space", None)], "opened", ["dialog", CLUE_3 + " entry"], [field(CLUE_3)], ["разгадано"]),
    ("Cancel on 3", [("Escape", None)], "back", ["Вопрос 3"], ["Вопрос 3"], ["разгадано"]),
]


# Braille (tests/harness/braille.py), in one browser for each Orca: what the
# display shows in the step, as Orca sent it, unless Orca left the step out
# whole (a silent move leaves the display as it was); and at every step, once
# Orca is quiet, the line that Orca sent then. The solved word is flashed there.
BRAILLE_IN = ("chromium",)
ON_DISPLAY = {
    "Tab to the keyword's first letter": ["Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10 А"],
    # Orca 43 writes "push button", 48 "button" and the clue.
    "Tab on to button 2": ["Вопрос 2 ", "button"],
    "Space opens clue 2": [CLUE_2],
    "the right word typed": [CLUE_2 + " энергия"],
    "Return on it, right": [SOLVED_2],
}


class Player:
    """Keys through the X server, as Orca hears a person's; the page's state read
    through the browser's remote protocol."""

    def __init__(self, browser):
        self.browser = browser
        self.display = browser.display
        self.screen_reader = browser.screen_reader
        self.heard = 0
        # The browser as it tells a screen reader of itself.
        self.accessible = AtSpi(browser.env, ACCESSIBLE_NAMES[browser.name])

    def js(self, expression):
        return self.browser.page.evaluate(expression)

    def focused(self):
        return self.js("document.activeElement && (document.activeElement.id || document.activeElement.tagName)")

    def dialog_open(self):
        return self.js("!!document.getElementById('InputBox')?.open")

    def open_page(self, layout):
        """As a person opens it: the address typed in Latin letters, Return; the
        page then has the keys, on button 1. Then the Russian layout, for the
        rest."""
        # MiniBrowser's address field and toolbar take the keys as xdotool sends
        # them: sent by keycode alone, its toolbar's last Tab leaves the keys with
        # the toolbar though the page has the focus, and the page hears no key.
        keys = self.display.screen if self.browser.name == "webkit" else self.display.keyboard
        # Return once the browser tells that its address field holds the address:
        # on a busy machine, with Orca taking each key in turn, a letter typed
        # may come late or not at all (Firefox then showed "Problem loading page").
        url = self.browser.server.url
        for _ in range(3):
            keys.key("ctrl+l")
            keys.type(url, 0.04)
            try:
                wait_for("the address typed", lambda: self.accessible.browser_field() == url, 5)
                break
            except Failure:
                retried("the address field held %r, not %r" % (self.accessible.browser_field(), url))
        else:
            fail("the address field never held %r" % url)
        keys.key("Return")
        wait_for("the focus on button 1", lambda: self.focused() == "Command1", 30)
        if self.browser.name == "webkit":
            self.enter_minibrowser_page(keys)
        self.display.russian_keyboard(alone=layout == "ru")

    def enter_minibrowser_page(self, keys):
        """MiniBrowser leaves the keys in its address field: Tab goes on past its
        toolbar's buttons into the page, where button 1 has kept the focus, a key
        at a time, each once MiniBrowser tells that the last has moved its focus.
        There, the first Tab as the steps press it may go back to the toolbar (its
        Back button takes it; always where the toolbar's keys came by keycode,
        now and then where they came from xdotool, on a busy machine), though
        MiniBrowser and the page both tell that the page has the keys: a Tab is
        tried, and Shift+Tab brings the focus back to button 1, until a Tab moves
        it on within the page."""
        accessible = self.accessible

        def press(keyboard, key):
            """The key, and where MiniBrowser then tells that its keys go."""
            before = accessible.keyboard_focus()
            keyboard.key(key)

            def moved():
                now = accessible.keyboard_focus()
                return now if now not in (before, None) else None
            return wait_for("MiniBrowser to move its keys on from %s" % (before,), moved, 5)
        holder = accessible.keyboard_focus()
        for _ in range(10):
            if holder and holder[0] == "page":
                break
            holder = press(keys, "Tab")
        else:
            fail("Tab never reached the page from MiniBrowser's toolbar")
        for _ in range(4):
            if holder[0] != "page" or holder[2] != "Вопрос 1" or self.focused() != "Command1":
                fail("the page took the keys on %s (%s), not on button 1" % (holder, self.focused()))
            tried = press(self.display.keyboard, "Tab")
            holder = press(self.display.keyboard, "shift+Tab")
            if tried[0] == "page":
                return
            retried("the first Tab in MiniBrowser's page went to %s" % (tried,))
        fail("a Tab in MiniBrowser's page never moved its focus within the page")

    def do(self, key, text):
        before = self.focused()
        if key == "type":
            # A letter lost on the way, as the address's were, is typed again, as on
            # the desktop (tests/desktop/screen_reader_test.py).
            field = "document.getElementById('InputBoxField').value"
            for _ in range(3):
                self.display.keyboard.type(text)
                try:
                    wait_for("the reply in the field", lambda: self.js(field) == text, 5)
                    break
                except Failure:
                    retried("the field read %r, not %r" % (self.js(field), text))
                    self.display.keyboard.key("ctrl+a", "BackSpace")
            else:
                fail("the field never read %r" % text)
        elif key in ("space", "Return", "Escape"):
            opening = key == "space"
            self.display.keyboard.key(key)
            wait_for("the dialog to " + ("open" if opening else "close"), lambda: self.dialog_open() == opening, 10)
            if not opening:
                # The focus settles a moment after the dialog closes.
                wait_for("the focus to leave the page", lambda: self.focused() not in ("BODY", "InputBoxField"), 5)
        else:
            heard = len(self.screen_reader.spoken())
            self.display.keyboard.key(key)
            wait_for("the focus to move", lambda: self.focused() != before, 5)
            # At a listener's pace: the next key before Orca has spoken of this
            # control cuts it short, and on a busy machine WebKitGTK tells Orca of
            # the focus late, and Orca passes over a focus that another follows at
            # once. So until Orca speaks of it (more than the key's echo), or for a
            # few seconds where it moves there in silence, which the step's judge
            # then weighs.
            def spoken_of():
                return any(re.sub(r"^(KEY|CHAR) ", "", text).lower() != key.lower()
                           for text, _ in self.screen_reader.spoken()[heard:])
            try:
                wait_for("Orca to speak of the control the focus moved to", spoken_of, 3)
            except Failure:
                pass

    def said_since(self):
        return [(spaced(text), language) for text, language in self.screen_reader.spoken()[self.heard:]]

    def listen(self, expected):
        """What Orca says from now until it has said the texts and been quiet."""
        def heard_all():
            said = [text for text, _ in self.said_since()]
            return not missing_from(said, expected)
        deadline = time.monotonic() + 15
        while not heard_all() and time.monotonic() < deadline:
            time.sleep(0.1)
        self.screen_reader.wait_until_quiet()
        said = self.said_since()
        self.heard += len(said)
        return [text for text, _ in said]


def test(site, browser_name, layout="us,ru"):
    if layout not in ("us,ru", "ru"):
        fail("no such layout: " + layout)
    # Both groups from the start, as a pupil's session has them, the Latin one
    # active until the page is open; `ru` alone only then.
    browser = Browser(browser_name, site, screen_reader=True, layout="us,ru" if layout == "us,ru" else "us",
                      braille=browser_name in BRAILLE_IN)
    # Orca reads a page aloud whole as it loads, moving the focus along; a player
    # who plays by Tab turns that off.
    write_orca_settings(browser.env["HOME"], sayAllOnLoad=False)
    transcript, judged, starts = [], [], []
    readings = []
    with browser:
        if not playable(browser.page, browser_name):
            return
        orca = browser.screen_reader.version
        reader = "Orca %d read the page in %s, typed on %s" % (orca, described(browser_name, browser.page), layout)
        player = Player(browser)
        player.listen([])
        player.open_page(layout)
        said = player.listen(["Вопрос 1"] if browser_name == "chromium" else [])
        transcript.append(("start", said))
        for step, keys, kind, expected, _, unexpected in STEPS:
            expected = [spaced(part) for part in expected]
            starts.append(time.time())
            for key, text in keys:
                player.do(key, text)
            word = next((text for key, text in keys if key == "type"), "")
            left_out = {part for part, _, _ in left_out_in(LEFT_OUT, browser_name, orca, kind)}
            said = player.listen([] if None in left_out else [part for part in expected if part not in left_out])
            transcript.append((step, said))
            judged.append((step, kind, expected, missing_from(said, expected, word), said))
            if browser.screen_reader.braille:
                said_out = set(judged[-1][3]) - {"letters"}
                whole = not said_out or said_out != set(expected) - {"letters"}
                texts = ON_DISPLAY.get(step, []) if whole else []
                readings.append(browser.screen_reader.braille.read(step, starts[-1], texts))
            for part in unexpected:
                if any(part in text for text in said):
                    fail("%s: Orca said %r, which holds %r" % (step, said, part))

        solved = dict(transcript)["Return on it, right"]
        # Never said at all is judged below, with Orca's log.
        told = sum(SOLVED_2 in text for text in solved)
        if told > 1:
            fail("the solved word was told %d times: %r" % (told, solved))
        stray = [text for text in solved if re.fullmatch(r"\w\.?", text)]
        if stray:
            fail("a letter of the written word read out: %r" % stray)
        if player.focused() != "Command3":
            fail("the focus is on %s, not on button 3" % player.focused())
        browser.display.check_keymap()
        for step, said in transcript:
            print("%s: %s" % (step, " | ".join(said)))
        log = browser.end_screen_reader()
        pieces = log_by_step(log, starts)
        failures = judge(LEFT_OUT, browser_name, orca, judged, pieces)
        # What Orca sent a braille display, step by step.
        displays = braille_by_step(log, starts)
        shown = braille_steps((step, kind, keys, braille, display)
                              for (step, keys, kind, _, braille, _), display in zip(STEPS, displays))
        failures += judge(LEFT_OUT, browser_name, orca, shown, pieces, BRAILLE)
        # What BRLTTY's virtual display showed, against the lines Orca sent it.
        failures += brltty.checked(readings, braille_lines(log))
        if failures:
            fail("; ".join(failures))
        work = browser.work
    # Nothing of the run is left: no mount in its folder, nor the folder.
    mounts = [line for line in open("/proc/self/mounts") if work in line]
    if mounts:
        fail("the run left mounts: %s" % mounts)
    if os.path.exists(work):
        fail("the run left its folder " + work)
    summary(reader)


if __name__ == "__main__":
    main(test)
