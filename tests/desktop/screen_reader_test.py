"""A blind player's game, by keys alone, with Orca reading it aloud and on a
braille display: what Orca says is taken from speech-dispatcher's log and checked
step by step, and what it shows from its own debug log, the solved word kept
there as Orca keeps a message, and in its list of notifications. Another
Orca of the same user runs throughout, as the player's own would, and must
neither keep the test's from starting nor be ended by it. Keys come as a Russian
keyboard sends them: by their keycodes, in the layout `us,ru` with the Russian
group locked, or `ru` alone. Orca says and shows every step, in Orca 43 and 48
alike. What it shows goes to a braille display too, BRLTTY's virtual one: at
each step the display shows the line that Orca's log says it sent, and at the
key steps what a player reads there.
Usage: python3 -m tests.desktop.screen_reader_test ZORIVEK CLOSE_WINDOW [us,ru|ru]"""
import contextlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from ..exemptions import BRAILLE, CURSOR, braille_steps, echoed, field, judge, kept
from ..harness import braille as brltty
from ..harness.desktop import Desktop
from ..harness.run import Failure, die_with_parent, fail, main, summary, wait_for
from ..harness.session import braille_by_step, braille_lines, notifications
from ..scenes import CELL_1, CELL_2, CLUES, KEYWORD_1, SOLVED_2

# Clue 2 ends in a blank of its own, which shows where Orca reads on after it.
CLUE_2 = CLUES[2]
TYPED, TYPED_WORD = "the right word typed", "энергия"


def echoed_key(text):
    """The letter that an utterance echoes as a key, else None."""
    key = re.sub(r"^(CHAR|KEY) ", "", text)
    return key if len(key) == 1 else None


@contextlib.contextmanager
def other_orca():
    """A process of the test's user that Orca's check for another screen reader
    takes for one (by its name, "orca"), for the length of the test; it must
    outlive the test's desktop."""
    folder = tempfile.mkdtemp(prefix="zorivek-other-orca-")
    try:
        os.symlink(shutil.which("sleep"), os.path.join(folder, "orca"))
        other = subprocess.Popen([os.path.join(folder, "orca"), "infinity"], preexec_fn=die_with_parent)
        try:
            seen = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True,
                                  text=True).stdout.split()
            if str(other.pid) not in seen:
                fail("the other Orca, %d, is not what Orca looks for: pgrep finds %r" % (other.pid, seen))
            yield other
            if other.poll() is not None:
                fail("the other Orca did not outlive the test's: it ended with status %d" % other.returncode)
        finally:
            other.kill()
            other.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def tabs(count):
    return [("Tab", None)] * count


# One row a step: what the player does, what Orca must then say (each text a part
# of some utterance), what its braille display must show (tests/exemptions.py:
# each text a part of some line; a cell's name with its letter, the dialog's
# field with its prompt), and what it must not say.
STEPS = [
    ("start", [], ["Зоривек", "Вопрос 1", "1. Переход вещества"], ["Вопрос 1"], []),
    ("Tab to the first cell, under button 1", tabs(1), [CELL_1], [field(CELL_1)], []),
    ("Tab to the keyword's first letter", tabs(2), [KEYWORD_1], [field(KEYWORD_1, "А")], []),
    ("Tab to the cell under button 2", tabs(7), [CELL_2], [field(CELL_2)], []),
    ("Tab on to button 2", tabs(7), ["Вопрос 2", CLUE_2.strip()], ["Вопрос 2"], []),
    ("Space opens clue 2", [("space", None)], ["Вопрос 2 dialog", CLUE_2 + " text"], [field(CLUE_2)], []),
    ("a wrong reply", [("type", "энергии"), ("Return", None)], ["Вопрос 2"], [field(CLUE_2, "энергии"), "Вопрос 2"],
     ["разгадано"]),
    ("Space again", [("space", None)], ["Вопрос 2 dialog"], [field(CLUE_2)], []),
    ("Cancel", [("Escape", None)], ["Вопрос 2"], ["Вопрос 2"], ["разгадано"]),
    ("Space once more", [("space", None)], ["Вопрос 2 dialog"], [field(CLUE_2)], []),
    (TYPED, [("type", TYPED_WORD)], ["я"], [field(CLUE_2, TYPED_WORD), CURSOR], []),
    ("Return on it", [("Return", None)], [SOLVED_2, "Вопрос 3"], ["Вопрос 3", SOLVED_2, kept(SOLVED_2)], []),
    ("round to a revealed cell", tabs(17), ["Слово 2, буква 1 из 7", "Э"], [field("Слово 2, буква 1 из 7", "Э")],
     ["под кнопкой 2"]),
]


# What BRLTTY's virtual display (tests/harness/braille.py) shows in a step, all in
# one state of it that Orca sent; at every step, once Orca is quiet, it shows the
# line that Orca sent then.
ON_DISPLAY = {
    "Tab to the keyword's first letter": ["Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10 А"],
    # Orca 43 writes "push button", 48 "button" and the clue.
    "Tab on to button 2": ["Вопрос 2 ", "button"],
    "Space opens clue 2": [CLUE_2],
    TYPED: [CLUE_2 + " " + TYPED_WORD],
    "Return on it": [SOLVED_2],
    "round to a revealed cell": ["Слово 2, буква 1 из 7 Э"],
}


class Reader:
    """The player's side: keys from outside, and what Orca says after each."""

    def __init__(self, game, display, screen_reader):
        self.game = game
        self.display = display
        self.screen_reader = screen_reader
        self.heard = 0

    def focused(self):
        return self.game.atspi.focused()

    def press(self, key):
        # Qt's bridge can lose a key that comes before it has answered the last
        # (keyEventError … NoReply): a key that moved nothing is pressed again.
        before = self.focused()
        for _ in range(3):
            self.display.keyboard.key(key)
            try:
                wait_for("the focus to move", lambda: self.focused() != before, 3)
                return
            except Failure:
                sys.stderr.write("%s moved nothing; pressing again\n" % key)
        fail("%s never moved the focus from %r" % (key, before))

    def type_reply(self, text):
        for _ in range(3):
            # At a person's pace: Qt's bridge hands each key to the screen reader
            # and waits for its answer.
            self.display.keyboard.type(text, delay=0.25)
            try:
                wait_for("the reply in the field", lambda: self.focused()[1] == text, 3)
                return
            except Failure:
                sys.stderr.write("the field reads %r; typing again\n" % (self.focused()[1],))
                self.display.keyboard.key("ctrl+a", "BackSpace")
        fail("the field never read %r" % text)

    def do(self, key, text):
        if key == "type":
            self.type_reply(text)
        elif key == "Return":
            # The dialog closes: nothing in the game may change focus before that.
            self.display.keyboard.key("Return")
            wait_for("the dialog to close", lambda: self.game.dialog() is None, 10)
        elif key in ("space", "Escape"):
            self.display.keyboard.key(key)
            wait_for("the dialog to " + ("open" if key == "space" else "close"),
                     lambda: (self.game.dialog() is None) != (key == "space"), 10)
        else:
            self.press(key)

    def said_since(self):
        return self.screen_reader.spoken()[self.heard:]

    def expect(self, step, expected, unexpected):
        """Waits until the texts are said, then until Orca is quiet; takes
        what it said for this step."""
        def heard_all():
            said = [text for text, _ in self.said_since()]
            return all(any(part in text for text in said) for part in expected)
        try:
            wait_for("Orca to say %r" % expected, heard_all, 30)
        except Failure:
            fail("%s: Orca said %r, not %r" % (step, [t for t, _ in self.said_since()], expected))
        self.screen_reader.wait_until_quiet()
        said = self.said_since()
        self.heard += len(said)
        for part in unexpected:
            if any(part in text for text, _ in said):
                fail("%s: Orca said %r, which holds %r" % (step, said, part))
        return said


def test(path, close_helper, layout="us,ru"):
    if layout not in ("us,ru", "ru"):
        fail("no such layout: " + layout)
    with other_orca(), Desktop("openbox", screen_reader=True, layout=layout, braille=True) as desktop:
        desktop.display.russian_keyboard(alone=layout == "ru")
        game = desktop.start_game(path, read_fields=True)
        reader = Reader(game, desktop.display, desktop.screen_reader)
        transcript, starts = [], []
        version = desktop.screen_reader.version
        readings = []
        for step, keys, expected, _, unexpected in STEPS:
            # The first step is Orca's start, from its log's beginning.
            began = time.time()
            starts.append(began if keys else 0)
            for key, text in keys:
                reader.do(key, text)
            transcript.append((step, reader.expect(step, expected, unexpected)))
            readings.append(desktop.screen_reader.braille.read(step, began, ON_DISPLAY.get(step, [])))

        # The right reply is told once, and no letter of the word is read as a key.
        solved = dict(transcript)["Return on it"]
        if sum(SOLVED_2 in text for text, _ in solved) != 1:
            fail("the solved word was told %d times: %r" % (sum(SOLVED_2 in t for t, _ in solved), solved))
        stray = [text for text, _ in solved if echoed_key(text)]
        if stray:
            fail("a stray letter after the right reply: %r" % stray)
        # Each letter typed into the dialog's field is echoed.
        typed = dict(transcript)[TYPED]
        unechoed = sorted(set(TYPED_WORD) - echoed([text for text, _ in typed]))
        if unechoed:
            fail("typing %r, Orca echoed no %r: it said %r" % (TYPED_WORD, unechoed, [t for t, _ in typed]))

        desktop.display.check_keymap()
        languages = sorted({language for _, said in transcript for _, language in said})
        print("Orca's voices: %s" % ", ".join(languages))
        for step, said in transcript:
            print("%s: %s" % (step, " | ".join(text for text, _ in said)))
        # Orca's log, whole once Orca has ended: before the game has, as with the
        # game gone Orca 43 outlived SIGTERM now and then (20 s, in 7 runs of 19
        # with the display, 1 of 4 without; none of 8 so).
        log = desktop.screen_reader.end()
        # What the display showed at each step, against the lines Orca sent it.
        failures = brltty.checked(readings, braille_lines(log))
        game.close_window(close_helper)
        game.expect_exit(0)
        # Every question the screen reader asked found what it asked about.
        # Qt 6.8 tells of an event it does not send when Orca asks for it: no question.
        unanswered = [line for line in desktop.log("game.log").splitlines()
                      if "qt.accessibility" in line and "Subscription string not handled" not in line]
        if unanswered:
            fail("the accessibility bridge failed %d times, first: %s" % (len(unanswered), unanswered[0]))

        # What Orca sent a braille display, step by step, from its own log.
        judged = braille_steps((step, step, keys, braille, sent)
                               for (step, keys, _, braille, _), sent in zip(STEPS, braille_by_step(log, starts)))
        failures += judge({}, "the desktop", version, judged, [""] * len(judged), BRAILLE)
        # Orca's list of notifications holds the word, as the display showed it.
        listed = notifications(log)
        if listed != [SOLVED_2]:
            failures.append("Orca's list of notifications holds %r, not the solved word alone" % listed)
        if failures:
            fail("; ".join(failures))
        summary("Orca %d read the desktop game, typed on %s" % (version, layout))


if __name__ == "__main__":
    main(test)
