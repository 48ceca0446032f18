"""Not a test: the README's pictures, taken of the real game on a desktop of its own
(openbox on a private Xvfb, through the tests' harness): the window with a few entries solved,
then the same window with a clue's dialog open over it, a reply half typed. Each
picture is cropped to the frames that openbox draws around the game's windows.
With a web build's folder, the page on a phone's screen too, in headless
Chromium, its dialog open over a few words solved.
Usage: python3 -m tests.screenshots ZORIVEK OUT-FOLDER [SITE]"""
import os

from .harness.browsers import Browser
from .harness.desktop import Desktop
from .harness.run import fail, main, wait_for

# Entries solved before the first picture, with their answers.
SOLVED = ((1, "плавление"), (5, "снег"), (6, "испарение"))
# The clue asked for the second picture, and the start of its answer, as a player
# would be seen typing it.
ASKED, TYPED = 3, "отверд"


def frames(game, *windows):
    """The box that holds the frames of the windows given."""
    boxes = [game.frame_rect(window) for window in windows]
    return (min(x for x, _, _, _ in boxes), min(y for _, y, _, _ in boxes),
            max(x + w for x, _, w, _ in boxes), max(y + h for _, y, _, h in boxes))


def phone(site, out):
    with Browser("chromium", site) as browser:
        page = browser.page
        page.emulate(360, 640, 2, mobile=True)
        page.navigate(browser.server.url)
        wait_for("the window on the phone",
                         lambda: page.evaluate("!!document.getElementById('Form1')"), 30)

        def tap(control):
            box = page.evaluate("(() => { const b = document.getElementById('%s').getBoundingClientRect();"
                                " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % control)
            page.tap(*box)

        def field_focused():
            return page.evaluate("document.activeElement.id") == "InputBoxField"
        for entry, answer in SOLVED + ((ASKED, TYPED),):
            tap("Command%d" % entry)
            wait_for("clue %d's dialog" % entry, field_focused, 10)
            page.insert_text(answer)
            if entry != ASKED:
                page.key("Return")
                wait_for("clue %d solved" % entry,
                                 lambda: page.evaluate("document.getElementById('Command%d').hidden" % entry), 10)
        browser.run.wait_until_idle()
        page.screenshot().save(os.path.join(out, "phone.png"))


def take(path, out, site=None):
    if site:
        phone(site, out)
    letters = "".join(answer for _, answer in SOLVED) + TYPED
    with Desktop("openbox", keys=letters) as desktop:
        game = desktop.start_game(path)
        for entry, answer in SOLVED:
            if not game.answer_until_solved(entry, answer):
                fail("entry %d is still not solved" % entry)
        # The pointer away from the buttons, so that none shows hovered.
        game.before_asking()
        game.screenshot().crop(frames(game, game.window)).save(os.path.join(out, "window.png"))

        game.click_button(ASKED)
        dialog = game.wait_for_dialog()
        game.type(TYPED)
        desktop.run.wait_until_idle()
        shot = game.screenshot()
        shot.crop(frames(game, game.window, dialog)).save(os.path.join(out, "dialog.png"))
    print("pictures written to %s" % out)


if __name__ == "__main__":
    main(take)
