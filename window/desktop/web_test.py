"""The web build in a headless browser, served from 127.0.0.1, played from outside
as a person would: the window centred on the page in its faces and colours, the
focus, Space, the modal dialog and a click on the blocked window, a wrong and a
right reply typed in Cyrillic, the row written, Cancel and Escape; a phone's
viewport, tapped; a reload with the server gone; and a console free of errors.
Usage: web_test.py SITE_FOLDER"""
import time

from PIL import Image, ImageChops

import harness
from harness import BLUE, BUTTON_FACE, SCREEN, Desktop, blue_box, fail
from play_test import check_first_look, darkest, differing

VERSION = "1.00"


def check_page(desktop):
    page = desktop.page
    if page.evaluate("document.title") != harness.TITLE:
        fail("the page is titled %r" % page.evaluate("document.title"))
    version = page.evaluate("document.querySelector('meta[name=version]').content")
    if version != VERSION:
        fail("the page gives version %r" % version)


def check_placement(desktop, shot):
    """The window, frame and caption included, in the middle of the page."""
    x, y = desktop.origin()
    if desktop.pixel(shot, x + 398, y + 335) != BLUE or desktop.pixel(shot, x + 399, y + 100) == BLUE:
        fail("the client area at %d,%d is not 399x336" % (x, y))
    # What differs from the page's background is the window, frame and caption.
    background = Image.new("RGB", shot.size, desktop.pixel(shot, 0, 0))
    drawn = ImageChops.difference(shot, background).convert("L").getbbox()
    left, top, right, bottom = drawn
    if not (left < x and top < y - 10 and right > x + 399 and bottom > y + 336):
        fail("no frame or caption around the window: %s" % (drawn,))
    off_x, off_y = left + right - SCREEN[0], top + bottom - SCREEN[1]
    if abs(off_x) > 1 or abs(off_y) > 1:
        fail("the window %s is off the page's centre by %.1f,%.1f" % (drawn, off_x / 2, off_y / 2))
    # The caption holds the title's letters: light pixels beside the icon.
    caption = shot.crop((left + 24, top + 4, left + 120, y - 6)).convert("L")
    if max(caption.getdata()) < 200:
        fail("the caption shows no title")


def check_offline(desktop):
    """With the server gone, the page comes back from the service worker's copy,
    and plays: by keys alone, Tab through the 16 cells after button 1 to button 2."""
    page = desktop.page
    harness.wait_for("the service worker to keep the page",
                     lambda: page.evaluate("navigator.serviceWorker.controller !== null"), 30)
    desktop.stop_serving()
    page.reload()
    harness.wait_for("the window to be painted blue without the network", desktop.blue_corner, 60)
    desktop.wait_until_idle()
    before = desktop.screenshot()
    check_first_look(desktop, before)
    desktop.key(*["Tab"] * 17, "space")
    desktop.reply("энергия", desktop.wait_for_dialog(before), before)
    if not desktop.solved(2):
        fail("offline, Tab to button 2 and its right reply did not solve entry 2")


def check_phone(desktop):
    """On a phone's screen the whole window shows without scrolling; a tap asks a
    clue, and a reply typed there is taken letter for letter."""
    page = desktop.page
    page.emulate(360, 640, 3, mobile=True)
    desktop.serve()
    page.navigate(desktop.url)

    def window_shown():
        box = blue_box(page.screenshot())
        return box if box and abs((box[2] - box[0]) * 336 - (box[3] - box[1]) * 399) < 3 * 399 else None
    box = harness.wait_for("the window on the phone", window_shown, 60)
    desktop.wait_until_idle()
    shot = page.screenshot()
    box = blue_box(shot)
    scale = (box[2] - box[0]) / 399
    if box[0] <= 0 or box[1] <= 0 or box[2] >= shot.size[0] or box[3] >= shot.size[1]:
        fail("the window %s does not fit the phone's screen %s" % (box, shot.size))
    if not page.evaluate("document.scrollingElement.scrollWidth <= innerWidth && "
                         "document.scrollingElement.scrollHeight <= innerHeight"):
        fail("the page scrolls on the phone")

    # Touches land in the page's own pixels, which the phone shows zoomed out.
    ratio = page.evaluate("devicePixelRatio * visualViewport.scale")

    def at(left, top):
        """A point of the window, in the screenshot and as the screen is touched."""
        x, y = box[0] + left * scale, box[1] + top * scale
        return (int(x), int(y)), (x / ratio, y / ratio)
    # Clue 7's prompt is the longest: wider than the phone's screen on one line.
    left, top = harness.BUTTONS[7]
    _, touch = at(left + 16, top + 16)
    # Where the button's face shows, inside its border and away from its digit.
    face, _ = at(left + 5, top + 5)
    page.tap(*touch)

    def dialog_shown():
        now = page.screenshot()
        now.paste(shot.crop(box), box)
        return harness.changed(shot, now).getbbox()
    harness.wait_for("the tapped clue's dialog", dialog_shown, 10)
    desktop.wait_until_idle()
    dialog = dialog_shown()
    if dialog[0] <= 0 or dialog[2] >= shot.size[0]:
        fail("the dialog %s is cut by the phone's screen %s" % (dialog, shot.size))
    # A tap into the field hands the page's focus to the input field that Qt keeps
    # for a phone's on-screen keyboard, which opens for it.
    if page.evaluate("document.activeElement.tagName") == "INPUT":
        fail("the on-screen keyboard's field has the focus before the field was tapped")
    page.tap((dialog[0] + dialog[2]) / 2 / ratio, dialog[3] / ratio - 61)
    harness.wait_for("the on-screen keyboard's field to take the focus",
                     lambda: page.evaluate("document.activeElement.tagName") == "INPUT", 5)
    page.type("кипение")
    page.key("Return")

    def solved():
        return page.screenshot().getpixel(face) == harness.WHITE
    harness.wait_for("entry 7 solved by the reply typed on the phone", solved, 10)


def test(site):
    with Desktop(site, "browser") as desktop:
        page = desktop.page
        desktop.start_game()
        check_page(desktop)
        before = desktop.screenshot()
        check_placement(desktop, before)
        check_first_look(desktop, before)

        # Keys alone: the focus is on button 1, so Space asks its clue. A click on
        # the blocked window changes nothing, and the keys still go to the dialog.
        desktop.key("space")
        dialog = desktop.wait_for_dialog(before)
        desktop.click_button(5)
        time.sleep(0.5)
        if desktop.wait_for_dialog(before, 1) != dialog:
            fail("the click on the blocked window moved or closed the dialog")
        desktop.reply("плавление", dialog, before)
        if not desktop.solved(1):
            fail("the reply typed into the dialog did not solve entry 1")
        if darkest(desktop.cell_inside(desktop.screenshot(), 0, 3)) >= 60:
            fail("cell 1 shows no letter after entry 1 was solved")
        if desktop.button_face(desktop.screenshot(), 5) != BUTTON_FACE:
            fail("the click on the blocked button 5 reached it")

        # The mouse: a wrong reply leaves the button, the right one removes it.
        if desktop.answer(5, "вода"):
            fail("a wrong reply removed button 5")
        if not desktop.answer(5, "снег"):
            fail("the right reply left button 5")
        after = desktop.screenshot()
        # Row 4 now shows С Н Е Г, each cell exactly like one that showed the same
        # letter at start.
        for column, reference in ((1, (6, 1)), (2, (6, 7)), (3, (6, 9)), (4, (4, 4))):
            count = differing(desktop.cell_inside(after, 4, column), desktop.cell_inside(before, *reference))
            if count:
                fail("row 4, column %d differs from its letter by %d pixels" % (column, count))

        # Cancel, by its button and by Escape: the dialog goes, the clue stays.
        for way in ("Отмена", "Escape"):
            shot = desktop.before_asking()
            desktop.click_button(2)
            left, top, right, bottom = desktop.wait_for_dialog(shot)
            desktop.type("энергия")
            if way == "Escape":
                desktop.key("Escape")
            else:
                desktop.click(right - 54, bottom - 28)
            harness.wait_for("the dialog to close by " + way,
                             lambda: desktop.pixel(desktop.screenshot(), left + 6, top + 6)
                             == desktop.pixel(shot, left + 6, top + 6), 10)
            if desktop.solved(2):
                fail("%s solved entry 2" % way)

        # The caption that Qt draws has no close box to stop the game at a still
        # picture: a click where it would be changes nothing.
        x, y = desktop.origin()
        shot = desktop.screenshot()
        desktop.click(x + 388, y - 14)
        time.sleep(0.5)
        desktop.wait_until_idle()
        if desktop.page_exit_status() is not None or harness.changed(shot, desktop.screenshot()).getbbox():
            fail("a click at the caption's end closed or changed the window")

        check_offline(desktop)
        check_phone(desktop)
        errors = page.errors()
        if errors:
            fail("the page's console shows errors: %s" % errors)
    print("web test passed")


if __name__ == "__main__":
    harness.main(test)
