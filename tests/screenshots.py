"""The README's pictures, taken of the real game on a desktop of its own (openbox on
a private Xvfb, through the tests' harness): the window with a few entries solved,
then the same window with a clue's dialog open over it, a reply half typed. Each
picture is cropped to the frames that openbox draws around the game's windows.
With a web build's folder, the page on a phone's screen too, in headless
Chromium, its dialog open over a few words solved.
Usage: screenshots.py ZORIVEK OUT-FOLDER [SITE]"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window", "desktop"))
import harness  # noqa: E402
from harness import Desktop, fail  # noqa: E402

# Entries solved before the first picture, with their answers.
SOLVED = ((1, "плавление"), (5, "снег"), (6, "испарение"))
# The clue asked for the second picture, and the start of its answer, as a player
# would be seen typing it.
ASKED, TYPED = 3, "отверд"


def frames(desktop, *windows):
    """The box that holds the frames of the windows given."""
    boxes = [desktop.frame_rect(window) for window in windows]
    return (min(x for x, _, _, _ in boxes), min(y for _, y, _, _ in boxes),
            max(x + w for x, _, w, _ in boxes), max(y + h for _, y, _, h in boxes))


def phone(site, out):
    with Desktop(site, "chromium") as desktop:
        desktop.start_game()
        page = desktop.page
        page.emulate(360, 640, 2, mobile=True)
        page.navigate(desktop.url)
        harness.wait_for("the window on the phone",
                         lambda: page.evaluate("!!document.getElementById('Form1')"), 30)

        def tap(control):
            box = page.evaluate("(() => { const b = document.getElementById('%s').getBoundingClientRect();"
                                " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % control)
            page.tap(*box)

        def field_focused():
            return page.evaluate("document.activeElement.id") == "InputBoxField"
        for entry, answer in SOLVED + ((ASKED, TYPED),):
            tap("Command%d" % entry)
            harness.wait_for("clue %d's dialog" % entry, field_focused, 10)
            page.insert_text(answer)
            if entry != ASKED:
                page.key("Return")
                harness.wait_for("clue %d solved" % entry,
                                 lambda: page.evaluate("document.getElementById('Command%d').hidden" % entry), 10)
        desktop.wait_until_idle()
        page.screenshot().save(os.path.join(out, "phone.png"))


def take(game, out, site=None):
    if site:
        phone(site, out)
    letters = "".join(answer for _, answer in SOLVED) + TYPED
    with Desktop(game, "openbox", keys=letters) as desktop:
        desktop.start_game()
        for entry, answer in SOLVED:
            if not desktop.answer_until_solved(entry, answer):
                fail("entry %d is still not solved" % entry)
        # The pointer away from the buttons, so that none shows hovered.
        desktop.before_asking()
        desktop.screenshot().crop(frames(desktop, desktop.window)).save(os.path.join(out, "window.png"))

        desktop.click_button(ASKED)
        dialog = desktop.wait_for_dialog()
        desktop.type(TYPED)
        desktop.wait_until_idle()
        shot = desktop.screenshot()
        shot.crop(frames(desktop, desktop.window, dialog)).save(os.path.join(out, "dialog.png"))
    print("pictures written to %s" % out)


if __name__ == "__main__":
    harness.main(take)
