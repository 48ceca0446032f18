"""A blind player's game in the browser, by keys alone, with Orca reading the page
in Chromium, Firefox or WebKitGTK's MiniBrowser on the test's X display: what
Orca says after each step is taken from speech-dispatcher's log and checked, as
on the desktop (tests/desktop/screen_reader_test.py), where the browsers let Orca
say it.
Usage: python3 -m tests.web.screen_reader_test SITE_FOLDER chromium|firefox|webkit"""
import os
import re
import time

from ..harness.browsers import Browser, described, playable
from ..harness.run import fail, main, summary, wait_for
from ..harness.session import write_orca_settings
from ..scenes import CLUES

CLUE_2, CLUE_3 = CLUES[2], CLUES[3]
SOLVED_2 = "Слово 2 разгадано: ЭНЕРГИЯ"

# What Orca 43 leaves out in one browser, whatever the page does:
# - Chromium tells it a Cyrillic key by the key's X name ("U+044D", "Cyrillic_e"),
#   which Orca takes for no letter, and echoes none;
# - Chromium: a focus that comes back to the button after the dialog closes
#   reaches Orca while its last place, the dialog's field, is already gone; Orca
#   then moves there without a word;
# - Firefox takes the page behind the open dialog out of its tree first, and
#   Orca moves silently to the field that already has the focus;
# - WebKitGTK 2.50 sends no AT-SPI event when the text of a live region changes
#   (nor of any text that cannot be edited), and Orca 43's script for it has no
#   live regions: a solved word is never told.
# These are reported, not required.
LEFT_OUT = {
    "chromium": {"typed letters", "back on the button"},
    "firefox": {"dialog opened"},
    "webkit": {"solved word"},
}


def says(part, text):
    """Whether an utterance holds the words, however its blanks run: WebKit trims
    a name's blanks where the other browsers keep them."""
    return " ".join(part.split()) in " ".join(text.split())


def tabs(count):
    return [("Tab", None)] * count


# One row a step: what the player does, what Orca must then say (each text a part
# of some utterance), what it must not say, and what the step's words stand for
# where a browser leaves them out (LEFT_OUT): all of them, or each by its text.
STEPS = [
    ("Tab to the first cell, under button 1", tabs(1), ["Слово 1, буква 1 из 9, под кнопкой 1"], [], None),
    ("Tab to the keyword's first letter", tabs(2), ["Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10"], [],
     None),
    ("Tab on to button 2", tabs(14), ["Слово 2, буква 1 из 7, под кнопкой 2", "Вопрос 2", CLUE_2.strip()], [], None),
    ("Space opens clue 2", [("space", None)], ["Вопрос 2 dialog", CLUE_2 + " entry"], [], "dialog opened"),
    ("a wrong reply typed", [("type", "энергии")], ["э", "н", "и"], [], "typed letters"),
    ("Return on it", [("Return", None)], ["Вопрос 2"], ["разгадано"], "back on the button"),
    ("Space again", [("space", None)], ["Вопрос 2 dialog"], [], "dialog opened"),
    ("Cancel", [("Escape", None)], ["Вопрос 2"], ["разгадано"], "back on the button"),
    ("Space once more", [("space", None)], ["Вопрос 2 dialog"], [], "dialog opened"),
    ("the right word typed", [("type", "энергия")], ["я"], [], "typed letters"),
    ("Return on it, right", [("Return", None)], [SOLVED_2, "Вопрос 3", CLUE_3], [], {SOLVED_2: "solved word"}),
    ("Space on button 3", [("space", None)], ["Вопрос 3 dialog"], ["разгадано"], "dialog opened"),
    ("Cancel on 3", [("Escape", None)], ["Вопрос 3"], ["разгадано"], "back on the button"),
]


class Player:
    """Keys through the X server, as Orca hears a person's; the page's state read
    through the browser's remote protocol."""

    def __init__(self, browser):
        self.browser = browser
        self.screen_reader = browser.screen_reader
        self.heard = 0

    def js(self, expression):
        return self.browser.page.evaluate(expression)

    def focused(self):
        return self.js("document.activeElement && (document.activeElement.id || document.activeElement.tagName)")

    def dialog_open(self):
        return self.js("!!document.getElementById('InputBox')?.open")

    def keys(self, *names):
        self.browser.display.screen.key(*names, delay=0.15)

    def open_page(self):
        """As a person opens it: the address typed, Return; the page then has the
        keys, on button 1."""
        self.keys("ctrl+l")
        self.browser.display.screen.type(self.browser.server.url, delay=0.04)
        self.keys("Return")
        wait_for("the focus on button 1", lambda: self.focused() == "Command1", 30)
        if self.browser.name == "webkit":
            # MiniBrowser leaves the keys in its address field: Tab goes on past its
            # toolbar's buttons into the page, where button 1 has kept the focus.
            for _ in range(8):
                if self.js("document.hasFocus()"):
                    break
                self.keys("Tab")
                time.sleep(0.5)
            else:
                fail("Tab never reached the page from MiniBrowser's toolbar")
            if self.focused() != "Command1":
                fail("the page took the keys with the focus on %s, not button 1" % self.focused())

    def do(self, key, text):
        before = self.focused()
        if key == "type":
            self.browser.display.screen.type(text, delay=0.12)
            wait_for("the reply in the field", lambda: self.js("document.getElementById('InputBoxField').value")
                     == text, 5)
        elif key in ("space", "Return", "Escape"):
            opening = key == "space"
            self.keys(key)
            wait_for("the dialog to " + ("open" if opening else "close"), lambda: self.dialog_open() == opening, 10)
            if not opening:
                # The focus settles a moment after the dialog closes.
                wait_for("the focus to leave the page", lambda: self.focused() not in ("BODY", "InputBoxField"), 5)
        else:
            self.keys(key)
            wait_for("the focus to move", lambda: self.focused() != before, 5)

    def said_since(self):
        return self.screen_reader.spoken()[self.heard:]

    def listen(self, expected, quiet=1.5, seconds=15):
        """What Orca says from now until it has said the texts and been quiet."""
        def heard_all():
            said = [text for text, _ in self.said_since()]
            return all(any(says(part, text) for text in said) for part in expected)
        deadline = time.monotonic() + seconds
        while not heard_all() and time.monotonic() < deadline:
            time.sleep(0.1)
        count, until = len(self.screen_reader.spoken()), time.monotonic() + quiet
        while time.monotonic() < until:
            time.sleep(0.2)
            if len(self.screen_reader.spoken()) != count:
                count, until = len(self.screen_reader.spoken()), time.monotonic() + quiet
        said = self.said_since()
        self.heard += len(said)
        return [text for text, _ in said]


def test(site, browser_name):
    left_out = LEFT_OUT[browser_name]
    browser = Browser(browser_name, site, screen_reader=True)
    # Orca reads a page aloud whole as it loads, moving the focus along; a player
    # who plays by Tab turns that off.
    write_orca_settings(browser.env["HOME"], sayAllOnLoad=False)
    transcript = []
    with browser:
        if not playable(browser.page, browser_name):
            return
        browser.display.add_keys("энергиюя")
        player = Player(browser)
        player.listen([])
        player.open_page()
        said = player.listen(["Вопрос 1"] if browser_name == "chromium" else [])
        transcript.append(("start", said))
        for step, keys, expected, unexpected, unsteady in STEPS:
            for key, text in keys:
                player.do(key, text)
            marks = unsteady if isinstance(unsteady, dict) else dict.fromkeys(expected, unsteady)
            may_miss = [part for part in expected if marks.get(part) in left_out]
            said = player.listen([part for part in expected if part not in may_miss])
            transcript.append((step, said))
            missing = [part for part in expected if not any(says(part, text) for text in said)]
            if set(missing) - set(may_miss):
                fail("%s: Orca said %r, not %r" % (step, said, missing))
            if missing:
                print("%s: %s leaves out %r (%s)" % (step, browser_name, missing,
                                                     ", ".join(sorted({marks[part] for part in missing}))))
            elif may_miss:
                # What Orca was thought to leave out, it now says: the table is stale.
                print("%s: %s now says %r, once left out" % (step, browser_name, may_miss))
            for part in unexpected:
                if any(says(part, text) for text in said):
                    fail("%s: Orca said %r, which holds %r" % (step, said, part))

        solved = dict(transcript)["Return on it, right"]
        told = sum(SOLVED_2 in text for text in solved)
        if told != 1 and not (told == 0 and "solved word" in left_out):
            fail("the solved word was told %d times: %r" % (sum(SOLVED_2 in t for t in solved), solved))
        stray = [text for text in solved if re.fullmatch(r"\w\.?", text)]
        if stray:
            fail("a letter of the written word read out: %r" % stray)
        if player.focused() != "Command3":
            fail("the focus is on %s, not on button 3" % player.focused())
        for step, said in transcript:
            print("%s: %s" % (step, " | ".join(said)))
        work = browser.work
        reader = "Orca %d read the page in %s" % (browser.screen_reader.version, described(browser_name, browser.page))
    # Nothing of the run is left: no mount in its folder, nor the folder.
    mounts = [line for line in open("/proc/self/mounts") if work in line]
    if mounts:
        fail("the run left mounts: %s" % mounts)
    if os.path.exists(work):
        fail("the run left its folder " + work)
    summary(reader)


if __name__ == "__main__":
    main(test)
