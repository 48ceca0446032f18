"""The web page in a browser, Chromium or Firefox headless or WebKitGTK on the
test's X display, served from 127.0.0.1 and played from outside as a person
would: the letters shown while the faces load; the window centred on the page,
its controls at their pixel places in their faces and colours, stacked and
chained for Tab as on the desktop, a covered cell's focus shown on its button;
the focus, Space, Return and a click; the modal dialog and a click on the page
behind it; wrong, right and cancelled replies typed in Cyrillic, and typed
markup; what a screen reader is given, and what axe-core and the Nu Html Checker
find; two copies of the page on one server, each offline, and a half-copied new
build; the app to install; phones' screens in both orientations, tapped and
typed into; the browser's zoom at 300 %; larger text and the user's own colours;
the worksheet that the page prints; the page's policy, and a console free of
errors. What a browser's driver cannot do is said, and left out there.
Usage: python3 -m tests.web.play_test SITE_FOLDER chromium|firefox|webkit
The checkers come from the environment, as scripts/web.sh sets it: ZORIVEK_AXE,
axe-core's axe.min.js, and ZORIVEK_VNU, the Nu Html Checker's vnu.jar."""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

from PIL import ImageChops

from ..harness.browsers import Browser, described, playable
from ..harness.chromium import ChromiumPage
from ..harness.display import SCREEN
from ..harness.game import BUTTONS, TITLE, PageGame
from ..harness.pixels import BLUE, BUTTON_FACE, WHITE, blue_box, darkest, differing, pixel, read_pdf
from ..harness.run import Failure, fail, main, summary, wait_for
from ..scenes import ANSWERS, CELLS, CLUES, COVERED, check_first_look, check_row_four_shows_snow

VERSION = "1.00"

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def cell(n):
    return "Text1_%d" % n


def luminance(colour):
    """Relative luminance, as readable-text guidelines count it."""
    def channel(value):
        value /= 255
        return value / 12.92 if value <= 0.04045 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (channel(value) for value in colour[:3])
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(a, b):
    darker, lighter = sorted((luminance(a), luminance(b)))
    return (lighter + 0.05) / (darker + 0.05)


TAB_ORDER = (["Command1"] + [cell(n) for n in range(16)] + ["Command2"] + [cell(n) for n in range(16, 81)]
             + ["Command%d" % n for n in range(3, 10)])
# Bottom first: each button above the cell it covers.
STACKING = ([cell(n) for n in range(6)] + ["Command1"] + [cell(n) for n in range(6, 16)] + ["Command2"]
            + [cell(n) for n in range(16, 81)] + ["Command%d" % n for n in range(3, 10)])

# The faces that the page brings, not those of the machine that stand in for
# them while they load.
OWN_FACES = "[...document.fonts].filter((f) => f.family.replace(/\"/g, '') === 'Zorivek Narrow')"
# Every control of the window, as the page lays it out and draws it.
CONTROLS = """(() => {
  const window = document.getElementById("Form1").getBoundingClientRect();
  return [...document.querySelectorAll("#Form1 input, #Form1 button")].map((control) => {
    const box = control.getBoundingClientRect(), style = getComputedStyle(control);
    return {id: control.id, left: box.left - window.left, top: box.top - window.top, width: box.width,
            height: box.height, family: style.fontFamily, weight: style.fontWeight, size: style.fontSize,
            background: style.backgroundColor, z: Number(style.zIndex), text: control.value || control.textContent,
            label: control.getAttribute("aria-label"), limit: control.maxLength};
  });
})()"""


class Page:
    """The page's own state, read as the browser holds it."""

    def __init__(self, game):
        self.page = game.page

    def js(self, expression):
        return self.page.evaluate(expression)

    def focused(self):
        return self.js("document.activeElement ? document.activeElement.id : null")

    def dialog_open(self):
        return self.js("!!document.getElementById('InputBox')?.open")

    def value(self, control):
        return self.js("document.getElementById(%s).value" % json.dumps(control))

    def hidden(self, control):
        return self.js("document.getElementById(%s).hidden" % json.dumps(control))

    def focus(self, control):
        self.js("document.getElementById(%s).focus()" % json.dumps(control))

    def box(self, control):
        """A control's left, top, right and bottom in the viewport."""
        return self.js("(() => { const b = document.getElementById(%s).getBoundingClientRect();"
                       " return [b.left, b.top, b.right, b.bottom]; })()" % json.dumps(control))

    def centre(self, control):
        left, top, right, bottom = self.box(control)
        return (left + right) / 2, (top + bottom) / 2

    def on_top(self, x, y):
        """The control on top at a point of the window, in CSS pixels from its corner."""
        return self.js("(() => { const w = document.getElementById('Form1').getBoundingClientRect();"
                       " return document.elementFromPoint(w.left + %s, w.top + %s).id; })()" % (x, y))

    def notice(self):
        return self.js("document.getElementById('notice').textContent")

    def version(self):
        return self.js("document.querySelector('meta[name=version]').content")

    def wait_for_window(self, what):
        wait_for(what, lambda: self.js("!!document.getElementById('Form1')"), 30)

    def window_box(self):
        return self.js("(() => { const b = document.getElementById('Form1').getBoundingClientRect();"
                       " return [b.left, b.top, b.width, b.height, innerWidth, innerHeight]; })()")

    def wait_for_dialog(self, entry):
        wait_for("the dialog of clue %d" % entry, lambda: self.dialog_open()
                         and self.js("document.getElementById('InputBoxPrompt').textContent").startswith(
                             "%d. " % entry), 10)
        wait_for("the dialog's field to take the focus", lambda: self.focused() == "InputBoxField", 5)

    def wait_closed(self, how):
        wait_for("the dialog to close by " + how, lambda: not self.dialog_open(), 10)
        # The focus comes back a moment later, once a screen reader has seen the
        # dialog go.
        wait_for("the focus to come back after " + how, lambda: self.focused() not in ("", None), 5)


def check_page(page):
    if page.js("document.title") != TITLE:
        fail("the page is titled %r" % page.js("document.title"))
    if page.js("document.documentElement.lang") != "ru":
        fail("the page does not declare Russian")
    version = page.version()
    if version != VERSION:
        fail("the page gives version %r" % version)
    policy = page.js("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
    for part in ("default-src 'none'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self'",
                 "require-trusted-types-for 'script'", "trusted-types zorivek"):
        if part not in policy:
            fail("the page's policy lacks %r: %s" % (part, policy))
    if "unsafe-inline" in policy or "unsafe-eval'" in policy.replace("wasm-unsafe-eval'", ""):
        fail("the page's policy lets inline or evaluated script run: " + policy)


def check_layout(page, game, shot):
    """The window in the middle of the page, with no caption: the browser's tab
    carries the title. Every control at its pixel place, in its face, stacked."""
    left, top, width, height, page_width, page_height = page.window_box()
    if (width, height) != (399, 336):
        fail("the window is %sx%s" % (width, height))
    if abs(2 * left + width - page_width) > 1 or abs(2 * top + height - page_height) > 1:
        fail("the window at %s,%s is not centred on the page of %sx%s" % (left, top, page_width, page_height))
    x, y = game.origin()
    # A window at a half pixel is drawn from the pixel either side.
    if abs(x - left) > 0.5 or abs(y - top) > 0.5:
        fail("the blue begins at %d,%d, the window at %s,%s" % (x, y, left, top))
    above = pixel(shot, x + 200, y - 3)
    if above == BLUE or above != pixel(shot, x + 200, y - 40):
        fail("something is drawn above the window")

    controls = {c["id"]: c for c in page.js(CONTROLS)}
    if sorted(controls) != sorted(TAB_ORDER):
        fail("the window holds %s" % sorted(controls))
    for n, (row, column) in CELLS.items():
        c = controls[cell(n)]
        place = (c["left"], c["top"], c["width"], c["height"])
        if place != (8 + 32 * column, 8 + 32 * row, 33, 33):
            fail("cell %d lies at %s" % (n, place))
        if (c["weight"], c["size"]) != ("700", "24px") or not c["family"].startswith('"Zorivek Narrow"'):
            fail("cell %d is in %s %s %s" % (n, c["weight"], c["size"], c["family"]))
        # No length limit: the browser's own is none.
        if c["limit"] != -1:
            fail("cell %d takes at most %s characters" % (n, c["limit"]))
    for entry, (bx, by) in BUTTONS.items():
        c = controls["Command%d" % entry]
        if (c["left"], c["top"], c["width"], c["height"]) != (bx, by, 33, 33) or c["text"] != str(entry):
            fail("button %d: %s" % (entry, c))
        face = ("700", "16px") if entry == 2 else ("400", "18px")
        if (c["weight"], c["size"]) != face or c["background"] != "rgb(128, 128, 255)":
            fail("button %d is %s %s on %s" % (entry, c["weight"], c["size"], c["background"]))
    if controls[cell(0)]["background"] != "rgb(255, 255, 255)":
        fail("cell 0 is %s" % controls[cell(0)]["background"])
    stacked = [c["id"] for c in sorted(controls.values(), key=lambda c: c["z"])]
    if stacked != STACKING:
        fail("the controls are stacked %s" % stacked)
    # What is on top at each button's middle is the button, and the cell beside it
    # at its far side.
    for entry, (bx, by) in BUTTONS.items():
        found = page.on_top(bx + 16, by + 16)
        if found != "Command%d" % entry:
            fail("%s lies above button %d" % (found, entry))

    shown = {n: controls[cell(n)]["text"] for n in CELLS if controls[cell(n)]["text"]}
    expected = dict(zip((2, 13, 20, 32, 42, 46, 52, 53, 54, 55, 56, 57, 58, 59, 60, 65, 69, 76), "АГРЕГАСОСТОЯНИЕНОЕ"))
    if shown != expected:
        fail("the cells show %s at start" % shown)
    # The face the page brings, loaded for the first frame: its letters are drawn
    # in it, and its widest capitals fit a cell.
    loaded = page.js(OWN_FACES + ".filter((f) => f.status === 'loaded')"
                     ".map((f) => f.weight + ' ' + f.unicodeRange)")
    if not any(face.startswith(("700", "bold")) and "U+4" in face.upper() for face in loaded):
        fail("the cells' face is not loaded: %s" % loaded)
    widths = page.js("(() => { const c = document.createElement('canvas').getContext('2d');"
                     " c.font = 'bold 24px \"Zorivek Narrow\"';"
                     " return [...'ЩШЖЮЫМФ'].map((l) => c.measureText(l).width); })()")
    if max(widths) > 29:
        fail("the widest capitals are %s pixels wide: more than a cell holds" % widths)


# Every control that shows a letter or a digit, with its box and border in CSS
# pixels of the viewport.
SHOWING = """(() => [...document.querySelectorAll("#Form1 input, #Form1 button")]
  .filter((control) => !control.hidden && (control.value || control.textContent)).map((control) => {
    const box = control.getBoundingClientRect();
    return [control.id, control.value || control.textContent, box.left, box.top, box.right, box.bottom,
            parseFloat(getComputedStyle(control).borderLeftWidth)];
  }))()"""
# Capitals that reach above the others (Й, Ё), below the line (Щ, Д, Ц) or
# across the cell, for empty cells that no button covers, in rows 0 and 2.
TALL_AND_WIDE = dict(zip([3, 4, 5, 6, 7, 8, 21, 22, 23, 24, 25], "ЙЁЩДЦЖФШЮЫМ"))
FACES = ("cells.woff2", "cells-latin.woff2", "digits.woff2")


def next_frame(page):
    page.js("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))")


def check_faces_arrive(browser):
    """A first visit over a slow network: the letters show before the page's
    faces have come, and nothing moves when they do. The page, opened."""
    if "hold requests" in browser.page.unable:
        print("not checked in %s: the letters while the faces load: %s" % (browser.name,
                                                                          browser.page.unable["hold requests"]))
        return browser.open_game()
    browser.page.hold_requests([browser.server.url + face for face in FACES])
    game = browser.open_game(loaded=False)
    page = Page(game)
    places = page.js(CONTROLS)

    def letters_shown():
        shot = game.screenshot()
        return darkest(game.cell_inside(shot, 0, 4)) < 60 and darkest(game.cell_inside(shot, 1, 4)) < 60
    # A busy machine may show a frame of the window before its text (a face
    # shown with `swap` may hold the text back for a tenth of a second); a face
    # that held it until it came (`block`, or `auto`: three seconds) fails.
    wait_for("the letters to show while the faces load", letters_shown, 2)
    waiting = page.js(OWN_FACES + ".filter((f) => f.status === 'loaded').length")
    if waiting:
        fail("%d of the page's faces came though they were held" % waiting)
    if game.page.release_requests() < 1:
        fail("the page asked for none of its faces")
    wait_for("the cells' face", lambda: page.js(
        "document.fonts.check('bold 24px \"Zorivek Narrow\"', 'АГ')"
        " && " + OWN_FACES + ".some((f) => f.status === 'loaded')"), 20)
    next_frame(page)

    def box(c):
        return c["left"], c["top"], c["width"], c["height"]
    moved = [(a["id"], box(a), box(b)) for a, b in zip(places, page.js(CONTROLS)) if box(a) != box(b)]
    if moved:
        fail("controls moved as the faces came: %s" % moved[:5])
    browser.run.wait_until_idle("the page to come up")
    return game


def marked(before, after, box, face):
    """How many pixels of a box turned from one screenshot to the next into a
    colour that stands out from the face they are drawn on."""
    return sum(1 for p, q in zip(before.crop(box).getdata(), after.crop(box).getdata())
               if p != q and contrast(q, face) >= 3)


def button_marked(game, before, after, entry, face):
    """How many pixels inside a button's border turned into a mark."""
    x, y = game.origin()
    left, top = BUTTONS[entry]
    return marked(before, after, (x + left + 1, y + top + 1, x + left + 32, y + top + 32), face)


def check_covered_focus(page, game, face=BUTTON_FACE, theme=""):
    """While a covered cell has the focus, the button above it shows a mark and
    stays on top: from the first Tab after the page opens, which goes to cell 0
    under button 1, and for each of the nine."""
    page.focus("Text1_80")
    unfocused = game.screenshot()
    page.focus("Command1")
    for entry, covered in COVERED.items():
        if entry == 1:
            game.key("Tab")
        else:
            page.focus(cell(covered))
        if page.focused() != cell(covered):
            fail("%s has the focus, not the cell under button %d" % (page.focused(), entry))
        next_frame(page)
        count = button_marked(game, unfocused, game.screenshot(), entry, face)
        if count < 30:
            fail("%swith cell %d focused, button %d above it shows no mark: %d pixels" % (theme, covered, entry,
                                                                                         count))
        found = page.on_top(BUTTONS[entry][0] + 16, BUTTONS[entry][1] + 16)
        if found != "Command%d" % entry:
            fail("with its cell focused, %s lies above button %d" % (found, entry))
    page.focus("Command1")


def open_page(browser):
    """The page opened in a browser started for one look: its place found from
    its own layout, whatever its colours."""
    game = PageGame(browser.run, browser.page, browser.server)
    page = Page(game)
    browser.page.navigate(browser.server.url)
    wait_for("the window", lambda: page.js("!!document.getElementById('Form1')"
                                           " && document.fonts.status === 'loaded'"), 30)
    next_frame(page)
    left, top = page.window_box()[:2]
    game.found_at = (math.ceil(left), math.ceil(top))
    return page, game


def check_text_fits(page, game, scale, condition):
    """With larger text, every letter and digit whole within its cell or button,
    the grid grown by `scale` with it, at its places, stacked as before."""
    page.js("(() => { for (const [n, letter] of Object.entries(%s)) document.getElementById('Text1_' + n).value ="
            " letter; document.activeElement.blur(); })()" % json.dumps(TALL_AND_WIDE))
    width, height = page.window_box()[2:4]
    if abs(width - 399 * scale) > 1 or abs(height - 336 * scale) > 1:
        fail("with %s the window is %sx%s, not %sx%s" % (condition, width, height, 399 * scale, 336 * scale))
    controls = {c["id"]: c for c in page.js(CONTROLS)}
    places = {cell(n): (8 + 32 * column, 8 + 32 * row) for n, (row, column) in CELLS.items()}
    places.update(("Command%d" % entry, place) for entry, place in BUTTONS.items())
    for name, (x, y) in places.items():
        c = controls[name]
        if max(abs(c["left"] - x * scale), abs(c["top"] - y * scale), abs(c["width"] - 33 * scale),
               abs(c["height"] - 33 * scale)) > 1:
            fail("with %s, %s lies at %s" % (condition, name, (c["left"], c["top"], c["width"], c["height"])))
    for entry, (x, y) in BUTTONS.items():
        found = page.on_top((x + 16) * scale, (y + 16) * scale)
        if found != "Command%d" % entry:
            fail("with %s, %s lies above button %d" % (condition, found, entry))
    next_frame(page)
    shot = game.screenshot().convert("L")
    ratio = page.js("devicePixelRatio")
    for name, text, left, top, right, bottom, border in page.js(SHOWING):
        inside = shot.crop((math.ceil((left + border) * ratio), math.ceil((top + border) * ratio),
                            math.floor((right - border) * ratio), math.floor((bottom - border) * ratio)))
        ink = inside.point(lambda v: 255 if v < 50 else 0).getbbox()
        if not ink:
            fail("with %s, %s does not show its %r" % (condition, name, text))
        # A glyph cut by its control's edge is inked up to it.
        if min(ink[0], ink[1], inside.width - ink[2], inside.height - ink[3]) < 1:
            fail("with %s, the %r of %s is cut: ink at %s within %sx%s" % (condition, text, name, ink, inside.width,
                                                                          inside.height))


def check_own_colours(page, game, theme):
    """In the user's own colours (Windows' contrast themes, `forced-colors`): the
    buttons stand out from the cells, the blocked area from the cells, and every
    focus mark from what it is drawn on."""
    if not page.js("matchMedia('(forced-colors: active)').matches"):
        fail("the browser was not given the user's colours (%s)" % theme)
    page.focus("Text1_80")
    next_frame(page)
    unfocused = game.screenshot()
    x, y = game.origin()
    # Inside cell 3, which is empty.
    field = pixel(unfocused, x + 8 + 32 * 5 + 5, y + 8 + 5)
    faces = {entry: game.button_face(unfocused, entry) for entry in BUTTONS}
    for entry, face in faces.items():
        if contrast(face, field) < 3:
            fail("in %s colours, button %d's face %s is hardly told from a cell's %s" % (theme, entry, face, field))
    # Row 0, columns 0 and 1, where no cell is.
    blocked = list(unfocused.crop((x + 10, y + 10, x + 70, y + 38)).getdata())
    apart = sum(1 for p in blocked if contrast(p, field) >= 3) / len(blocked)
    if apart < 0.1:
        fail("in %s colours, the blocked area is drawn as the cells are: %.0f %% of it stands out" % (theme,
                                                                                                     apart * 100))
    # A cell's own mark, inside it, and a button's.
    page.focus("Text1_3")
    next_frame(page)
    box = (x + 8 + 32 * 5 + 1, y + 9, x + 8 + 32 * 5 + 32, y + 40)
    count = marked(unfocused, game.screenshot(), box, field)
    if count < 30:
        fail("in %s colours, a focused cell shows no mark: %d pixels" % (theme, count))
    page.focus("Text1_15")
    game.key("Tab")
    if page.focused() != "Command2":
        fail("Tab from cell 15 went to %s" % page.focused())
    next_frame(page)
    count = button_marked(game, unfocused, game.screenshot(), 2, faces[2])
    if count < 30:
        fail("in %s colours, a focused button shows no mark: %d pixels" % (theme, count))
    check_covered_focus(page, game, faces[1], "in %s colours, " % theme)


# A printed sheet is read at this many dots to the inch.
PRINT_DPI = 128
POSITIONS = {place: n for n, place in CELLS.items()}
# The first cell of each word, which shows its clue's number in print.
FIRST_CELLS = set(COVERED.values())
# Where a printed cell shows what, in the window's pixels from its corner: its
# clue's number in the top left corner, above any capital; its letter in the
# middle, clear of the number; each border line at its middle.
NUMBER_CORNER = (2, 2, 9, 7)
LETTER_MIDDLE = (10, 12, 23, 24)
BORDERS = {"top": (15, -1, 18, 2), "left": (-1, 15, 2, 18), "bottom": (15, 31, 18, 34), "right": (31, 15, 34, 18)}
WORKSHEET = "[...document.querySelectorAll('#Worksheet p')].map((line) => line.textContent)"


def printed_clues():
    """The nine clues in order, as pdftotext reads them off a sheet: a line each,
    or more where a long one wraps at a blank; each blank inside a clue kept, one
    for one (or the wrap for it), and none where a line ends, where it draws
    nothing."""
    return re.compile("^%s$" % "\n".join("[ \n]".join(re.escape(word) for word in clue.rstrip(" ").split(" "))
                                          for clue in CLUES.values()), re.MULTILINE)


def check_worksheet(page, game, browser_name, when, letter=False, clues_before=None):
    """What the page's Print gives (`when`): one sheet of A4, and of Letter where
    `letter`, black on white, with the grid as it stands, each clue's number at
    its first cell, and under it the nine clues as their dialogs ask them;
    nothing else of the page (no dialog, no notice, no button's face). On
    screen the list shows nowhere, so no screen reader is offered it. Returns
    the printed clues (the sheet below the grid), which a solve leaves as they
    were (`clues_before`): a solved clue is listed plain."""
    listed = page.js(WORKSHEET)
    if listed != list(CLUES.values()):
        fail("the worksheet lists %s" % listed)
    if page.js("getComputedStyle(document.getElementById('Worksheet')).display") != "none":
        fail("the worksheet's clues show on screen")
    if "print" in game.page.unable:
        print("not checked in %s: the worksheet printed %s: %s" % (browser_name, when, game.page.unable["print"]))
        return None
    cells = page.js("[...document.querySelectorAll('#Form1 input')].map((cell) => cell.value)")
    text, sheets = read_pdf(game.page.print_pdf("A4"), PRINT_DPI)
    counts = {"A4": len(sheets)}
    if letter:
        counts["Letter"] = len(read_pdf(game.page.print_pdf("Letter"), 24)[1])
    if set(counts.values()) != {1}:
        fail("printed %s, the page takes %s sheets" % (when, counts))
    found = printed_clues().search(text)
    if not found:
        fail("printed %s, the text does not list the nine clues as asked: %r" % (when, text))
    rest = (text[:found.start()] + text[found.end():]).replace("\f", "")
    if sorted(rest.replace(" ", "").replace("\n", "")) != sorted("123456789" + "".join(cells)):
        fail("printed %s, the sheet shows %r beside the clues, not the grid's letters and numbers alone"
             % (when, rest))
    sheet = sheets[0]
    grey = sheet.convert("L")
    red, green, blue = sheet.split()
    colour = max(ImageChops.difference(a, b).getextrema()[1] for a, b in ((red, green), (green, blue), (red, blue)))
    paper = grey.histogram()[255] / (sheet.width * sheet.height)
    if colour > 24 or paper < 0.8 or grey.getextrema()[0] > 40:
        fail("printed %s, the sheet is not black on white: its colours differ by up to %d, %.0f %% of it is "
             "white, its darkest is %d" % (when, colour, 100 * paper, grey.getextrema()[0]))
    bottom = check_printed_grid(grey, cells, when)
    clues = sheet.crop((0, bottom, sheet.width, sheet.height))
    if clues_before is not None and differing(clues, clues_before):
        fail("printed %s, the clues differ from those printed before by %d pixels"
             % (when, differing(clues, clues_before)))
    return clues


def check_printed_grid(sheet, cells, when):
    """The grid on a printed sheet (grey), found as its first rows with ink: 12
    cells by 10, of a centimetre or more, each bordered where a cell is and
    blank where none is, showing its clue's number where a word begins, and
    its letter where `cells` (the cells' values) hold one. Returns where the
    grid ends."""
    ink = sheet.point(lambda v: 255 if v < 128 else 0)
    rows = [y for y in range(ink.height) if ink.crop((0, y, ink.width, y + 1)).getbbox()]
    if not rows:
        fail("printed %s, the sheet is blank" % when)
    top = rows[0]
    bottom = next((y for y, after in zip(rows, rows[1:]) if after != y + 1), rows[-1]) + 1
    left, _, right, _ = ink.crop((0, top, ink.width, bottom)).getbbox()
    # A pixel of the window's is `scale` of the sheet's.
    scale = (right - left) / (12 * 32 + 1)
    if abs((bottom - top) / scale - (10 * 32 + 1)) > 1.5 or 33 * scale / PRINT_DPI * 25.4 < 10:
        fail("printed %s, the grid lies at %s, not 12 by 10 cells of a centimetre or more"
             % (when, (left, top, right, bottom)))

    def inked(row, column, box):
        x, y = left + 32 * column * scale, top + 32 * row * scale
        return darkest(sheet.crop(tuple(round(corner + edge * scale)
                                        for corner, edge in zip((x, y, x, y), box)))) < 128
    wrong = []
    for row in range(10):
        for column in range(12):
            n = POSITIONS.get((row, column))
            if n is None:
                if inked(row, column, (3, 3, 30, 30)):
                    wrong.append("ink in row %d, column %d, where no cell is" % (row, column))
                continue
            wrong += ["cell %d has no %s border" % (n, side) for side, box in BORDERS.items()
                      if not inked(row, column, box)]
            if inked(row, column, NUMBER_CORNER) != (n in FIRST_CELLS):
                wrong.append("cell %d %s a number" % (n, "lacks" if n in FIRST_CELLS else "shows"))
            if inked(row, column, LETTER_MIDDLE) != bool(cells[n]):
                wrong.append("cell %d shows %s, not %r" % (n, "none" if cells[n] else "a letter", cells[n]))
    if wrong:
        fail("printed %s, the grid is wrong: %s" % (when, "; ".join(wrong)))
    return bottom


def chromium_colours(page, theme):
    """Chromium in the user's own colours, light or dark, or back in the page's
    (None)."""
    features = [{"name": "forced-colors", "value": "active"}, {"name": "prefers-color-scheme", "value": theme}]
    page.page.call("Emulation.setEmulatedMedia", features=features if theme else [])


def checker(variable):
    path = os.environ.get(variable)
    if not path or not os.path.exists(path):
        fail("%s names no checker (%r): run the test through scripts/web.sh test" % (variable, path))
    return path


def check_axe(page, when):
    """axe-core, every rule of it that is not experimental, best practices
    included: no violation."""
    if not page.js("typeof axe === 'object'"):
        with open(checker("ZORIVEK_AXE"), encoding="utf-8") as source:
            # As an expression, which every driver evaluates: axe puts itself on window.
            page.js("(function () {\n" + source.read() + "\n; return 0; })()")
    found = page.js("axe.run(document, {resultTypes: ['violations']}).then((r) => r.violations.map((v) =>"
                    " v.id + ' (' + v.impact + '): ' + v.help + ' at ' + v.nodes.map((n) => n.target.join(' '))"
                    ".join(', ')))")
    if found:
        fail("axe-core finds %s: %s" % (when, "; ".join(found)))


def keep_markup(page, folder, name):
    """The page as the browser now holds it, written out for the Nu Html Checker."""
    path = os.path.join(folder, name + ".html")
    with open(path, "w", encoding="utf-8") as out:
        out.write("<!doctype html>\n" + page.js("document.documentElement.outerHTML") + "\n")
    return path


def check_markup_valid(paths):
    """The Nu Html Checker finds no error in any of these pages."""
    done = subprocess.run(["java", "-jar", checker("ZORIVEK_VNU"), "--errors-only", "--format", "gnu"] + paths,
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if done.returncode != 0:
        fail("the Nu Html Checker finds errors: %s" % (done.stderr.strip() or done.stdout.strip()))


def check_tab_order(page, game):
    if page.focused() != "Command1":
        fail("%s has the focus at start, not button 1" % page.focused())
    walked = ["Command1"]
    for _ in range(len(TAB_ORDER) - 1):
        game.key("Tab")
        walked.append(page.focused())
    if walked != TAB_ORDER:
        wrong = next(i for i, (a, b) in enumerate(zip(walked, TAB_ORDER)) if a != b)
        fail("Tab reached %s after %s, not %s" % (walked[wrong], walked[wrong - 1], TAB_ORDER[wrong]))
    page.focus("Command1")


def ask(page, game, entry, how):
    """Opens a clue's dialog by a click, or by Space or Return on its button."""
    if how == "click":
        game.click_button(entry)
    else:
        page.focus("Command%d" % entry)
        game.key(how)
    page.wait_for_dialog(entry)
    prompt = page.js("document.getElementById('InputBoxPrompt').textContent")
    if prompt != CLUES[entry]:
        fail("clue %d's dialog asks %r" % (entry, prompt))
    if page.value("InputBoxField") != "":
        fail("clue %d's field opens with %r" % (entry, page.value("InputBoxField")))
    labels = page.js("[...document.querySelectorAll('#InputBox button')].map((b) => b.textContent)")
    if labels != ["OK", "Отмена"]:
        fail("the dialog shows %s" % labels)
    # Its title is empty, and a heading of nothing is no heading.
    if page.js("document.querySelectorAll('#InputBox h1, #InputBox h2, #InputBox [role=heading]').length"):
        fail("clue %d's dialog has a heading without a title" % entry)


def reply(page, game, entry, text, way="Return"):
    """Types a reply into the open dialog, checks that the field holds it whole,
    and closes the dialog by Return, Escape or its Cancel button."""
    # Capitals by the keyboard where the browser's keys have them.
    if text == text.lower():
        game.type(text)
    else:
        type_any(page, game, text)
    held = page.value("InputBoxField")
    if held != text:
        fail("the field holds %r after %r was typed" % (held, text))
    if way == "Отмена":
        page.js("document.getElementById('InputBoxCancel').scrollIntoView()")
        game.click(*page.centre("InputBoxCancel"))
    else:
        game.key(way)
    page.wait_closed(way)


def solved(page, game, entry):
    """The page's word, and what it shows: the button gone and its cell in place."""
    hidden = page.hidden("Command%d" % entry)
    face = game.button_face(game.screenshot(), entry)
    if hidden != (face == WHITE) or face not in (WHITE, BUTTON_FACE):
        fail("button %d is hidden: %s, but shows %s" % (entry, hidden, face))
    return hidden


def check_dialog(page, game):
    """Modal: a click on the page behind changes nothing and leaves the keys in the
    field; keys never leave the dialog for the page. Wrong replies and Cancel
    leave the button, with the focus back on it; the right one removes it, writes
    its row and hands the focus on to the next clue; its word is said once."""
    ask(page, game, 1, "space")
    # A button that the dialog leaves in sight, and the window's background.
    dialog = page.box("InputBox")
    x, y = game.origin()
    blocked = next(entry for entry, (left, top) in sorted(BUTTONS.items(), reverse=True)
                   if not dialog[0] <= x + left + 16 <= dialog[2] or not dialog[1] <= y + top + 16 <= dialog[3])
    for point in ((x + BUTTONS[blocked][0] + 16, y + BUTTONS[blocked][1] + 16), (x + 390, y + 330)):
        game.click(*point)
        time.sleep(0.3)
        if not page.dialog_open() or page.focused() != "InputBoxField":
            fail("a click on the page behind the dialog at %s closed it or took its keys: %s"
                 % (point, page.focused()))
    # Tab walks the dialog's own controls, and back, never the page behind it.
    walked = []
    for key in ("Tab", "Tab", "shift+Tab", "shift+Tab"):
        game.key(key)
        walked.append(page.focused())
    if walked != ["InputBoxOK", "InputBoxCancel", "InputBoxOK", "InputBoxField"]:
        fail("Tab and Shift+Tab in the dialog went to %s" % walked)
    reply(page, game, 1, "плавление")
    if not solved(page, game, 1):
        fail("the reply typed into the dialog did not solve entry 1")
    if page.focused() != "Command2" or page.hidden("Command%d" % blocked):
        fail("after entry 1, %s has the focus and button %d is hidden: %s"
             % (page.focused(), blocked, page.hidden("Command%d" % blocked)))
    shot = game.screenshot()
    if darkest(game.cell_inside(shot, 0, 3)) >= 60:
        fail("cell 1 shows no letter after entry 1 was solved")
    if game.button_face(shot, blocked) != BUTTON_FACE:
        fail("the click on the blocked button %d reached it" % blocked)

    before = game.screenshot()
    # Wrong: in capitals, with a blank after, another entry's answer; then right.
    for text in ("СНЕГ", "снег ", "вода", "плавление"):
        ask(page, game, 5, "click")
        reply(page, game, 5, text)
        if solved(page, game, 5) or page.focused() != "Command5":
            fail("the reply %r solved entry 5 or left the focus on %s" % (text, page.focused()))
    # Emptied as each dialog opens: a browser that rebuilds the page behind a
    # closing dialog would otherwise have it read out again.
    if page.notice() != "":
        fail("a wrong reply was announced, or the last right one is still there to be read again")
    ask(page, game, 5, "Return")
    reply(page, game, 5, "снег")
    if not solved(page, game, 5):
        fail("the right reply left button 5")
    letters = [page.value(cell(n)) for n in range(39, 43)]
    if letters != list("СНЕГ") or page.focused() != "Command6":
        fail("row 4 shows %s and %s has the focus" % (letters, page.focused()))
    if page.notice() != "Слово 5 разгадано: СНЕГ":
        fail("the solved word is not announced: %r" % page.notice())
    check_row_four_shows_snow(game, before, game.screenshot())

    # Cancel by its button and by Escape, whatever the field holds; an earlier
    # reply is never offered, so the first Escape closes the dialog.
    for way in ("Отмена", "Escape"):
        ask(page, game, 2, "click")
        reply(page, game, 2, "энергия", way)
        if solved(page, game, 2) or page.focused() != "Command2":
            fail("%s solved entry 2 or left the focus on %s" % (way, page.focused()))
    ask(page, game, 2, "click")
    reply(page, game, 2, "эн", "Escape")
    if page.notice() != "":
        fail("the notice holds something without a word solved")


def check_hidden_button(page, game):
    """A solved button takes no focus: Tab passes from the cell before it to the
    cell after."""
    ask(page, game, 2, "click")
    reply(page, game, 2, "энергия")
    if page.focused() != "Command3":
        fail("after entry 2, %s has the focus" % page.focused())
    page.focus("Text1_15")
    game.key("Tab")
    if page.focused() != cell(16):
        fail("Tab from cell 15 went to %s, past the hidden button 2" % page.focused())


def check_markup(page, game):
    """Whatever is typed is text: into a cell, and as a reply."""
    markup = "<img src=x onerror=alert(1)>"
    page.focus("Text1_30")
    type_any(page, game, markup)
    ask(page, game, 9, "click")
    type_any(page, game, markup)
    game.key("Return")
    page.wait_closed("Return")
    if page.value(cell(30)) != markup or page.js("document.querySelectorAll('img').length") != 0:
        fail("the markup typed became %r and %d images" % (page.value(cell(30)),
                                                           page.js("document.querySelectorAll('img').length")))
    if solved(page, game, 9):
        fail("markup solved entry 9")


def type_any(page, game, text):
    """Text with capitals and signs: by keys where the browser takes any character
    as a key (WebDriver's), else committed as an input method does."""
    if not isinstance(page.page, ChromiumPage):
        game.type(text)
    else:
        page.page.insert_text(text)


# Cells by their spoken names, with what they hold, once entries 1 and 5 are
# solved: one under a solved button, one under a button still there.
CELL_NAMES = (("Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10", "А"), ("Слово 1, буква 1 из 9", "П"),
              ("Слово 7, буква 1 из 7, под кнопкой 7", ""),
              ("Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10", "Т"))


def check_accessibility(page, game):
    """What the browser gives a screen reader, where it tells: Chromium's tree,
    or WebKit's computed roles and names."""
    if hasattr(page.page, "accessible"):
        check_computed(page, game)
        return
    if not hasattr(page.page, "ax_tree"):
        print("not checked: what a screen reader is given, which this browser's protocol does not show")
        return
    nodes = page.page.ax_tree()

    def named(role):
        return {n.get("name", {}).get("value"): n for n in nodes
                if n.get("role", {}).get("value") == role and not n.get("ignored")}
    buttons = named("button")
    for entry in (3, 4, 6, 9):
        node = buttons.get("Вопрос %d" % entry)
        if not node or node.get("description", {}).get("value") != CLUES[entry]:
            fail("no button Вопрос %d with its clue: %s" % (entry, node))
    if "Вопрос 1" in buttons or "Вопрос 5" in buttons:
        fail("a solved clue's button is still offered")
    boxes = named("textbox")
    for name, value in CELL_NAMES:
        node = boxes.get(name)
        if not node or node.get("value", {}).get("value", "") != value:
            fail("no cell %r holding %r: %s" % (name, value, node))
    status = [n for n in nodes if n.get("role", {}).get("value") == "status"]
    if len(status) != 1:
        fail("the page has %d live regions for solved words" % len(status))
    # The clues that the page prints are read on their buttons alone.
    clues = {clue.strip() for clue in CLUES.values()}
    printed = [n.get("role", {}).get("value") for n in nodes
               if not n.get("ignored") and n.get("name", {}).get("value", "").strip() in clues]
    if printed:
        fail("a screen reader is offered the printed clues on screen, as %s" % printed)

    ask(page, game, 3, "click")
    nodes = page.page.ax_tree()
    dialogs = [n for n in nodes if n.get("role", {}).get("value") == "dialog" and not n.get("ignored")]
    if len(dialogs) != 1 or dialogs[0].get("name", {}).get("value") != "Вопрос 3" \
            or dialogs[0].get("description", {}).get("value") != CLUES[3]:
        fail("the open dialog is given as %s" % dialogs)
    field = [n for n in nodes if n.get("role", {}).get("value") == "textbox" and not n.get("ignored")
             and n.get("name", {}).get("value") == CLUES[3]]
    if len(field) != 1:
        fail("the dialog's field is not named by its clue")
    # The page behind the dialog is out of reach, a frame after the dialog shows.
    wait_for("the page behind the dialog to leave what a screen reader is offered", lambda: not any(
        n.get("name", {}).get("value") == "Вопрос 4" and not n.get("ignored") for n in page.page.ax_tree()), 3)
    game.key("Escape")
    page.wait_closed("Escape")


def check_computed(page, game):
    """What WebKit computes for a screen reader, as its driver tells it: each
    control's role and name, the live region's role, and the open dialog's and
    its field's."""
    computed = page.page.accessible
    for entry in (3, 4, 6, 9):
        if computed("#Command%d" % entry) != ("button", "Вопрос %d" % entry):
            fail("button %d is given as %s" % (entry, computed("#Command%d" % entry)))
    cells = {computed("#" + cell(n)) for n in CELLS}
    for name, _ in CELL_NAMES:
        if ("textbox", name) not in cells:
            fail("no cell is named %r" % name)
    if computed("#notice")[0] != "status":
        fail("the live region for solved words is given as %s" % (computed("#notice"),))
    ask(page, game, 3, "click")
    if computed("#InputBox") != ("dialog", "Вопрос 3") or computed("#InputBoxField") != ("textbox", CLUES[3]):
        fail("the open dialog is given as %s, its field as %s" % (computed("#InputBox"), computed("#InputBoxField")))
    game.key("Escape")
    page.wait_closed("Escape")


# Pressed in the same task as the key that closes a dialog, before the page has
# settled: what the player does in that moment, and what must then hold.
QUICK_MOVES = [
    # Another clue asked right after a right reply: its word is still said, in the
    # new dialog, whose field keeps the focus.
    ("another clue asked", 3, "отвердевание", "document.getElementById('Command4').click()",
     "document.getElementById('InputBoxNotice')?.textContent === 'Слово 3 разгадано: ОТВЕРДЕВАНИЕ'"
     " && document.activeElement.id === 'InputBoxField'"
     " && document.getElementById('InputBoxPrompt').textContent.startsWith('4. ')"),
    # A cell clicked right after a wrong reply keeps the focus.
    ("a cell clicked", 4, "снег", "document.getElementById('Text1_30').focus()",
     "document.activeElement.id === 'Text1_30' && !document.getElementById('InputBox')"),
]


def check_quick_moves(page, game):
    """The page behind takes no press from the moment the dialog shows, before it
    has become modal; and what the player does right after a dialog closes is
    never undone by the page settling: no word left unsaid, no focus taken."""
    # Where a press on the page would land, asked as the field takes the focus,
    # in the key's own task.
    page.js("document.addEventListener('focusin', function asked(event) {"
            " if (event.target.id !== 'InputBoxField') return;"
            " document.removeEventListener('focusin', asked, true);"
            " const at = (id) => { const b = document.getElementById(id).getBoundingClientRect();"
            " return document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2); };"
            " window.pressedAtOnce = [at('Command9'), at('Form1')].map((e) => e && e.closest('#InputBox') ? 'dialog'"
            " : e && (e.id || e.tagName)); }, true)")
    ask(page, game, 3, "space")
    landed = page.js("window.pressedAtOnce")
    if landed != ["dialog", "dialog"]:
        fail("as the dialog showed, a press on button 9 and on the window would have gone to %s" % landed)
    game.key("Escape")
    page.wait_closed("Escape")
    for what, entry, text, then, holds in QUICK_MOVES:
        ask(page, game, entry, "click")
        type_any(page, game, text)
        page.js("(() => { document.getElementById('InputBoxField').dispatchEvent(new KeyboardEvent('keydown',"
                " {key: 'Enter', bubbles: true, cancelable: true})); %s; })()" % then)
        time.sleep(0.6)
        if not page.js(holds):
            fail("%s right after clue %d's dialog closed: then the focus is on %s, the notices hold %r" % (
                what, entry, page.focused(), page.js("[...document.querySelectorAll('.notice')].map((n) => "
                                                     "n.textContent)")))
        if page.dialog_open():
            game.key("Escape")
            page.wait_closed("Escape")


def stage_worker(folder):
    """The service worker made anew for a folder's files, as the build makes it."""
    subprocess.run([sys.executable, os.path.join(SOURCE, "web", "offline_files.py"), folder,
                    os.path.join(SOURCE, "web", "service-worker.js"), VERSION], check=True)


def kept_builds(page):
    """The offline copies on the origin: the builds they hold, by the folder."""
    kept = {}
    for name in page.js("caches.keys()"):
        found = re.fullmatch(r"zorivek (\S+) (\S+)", name)
        if not found:
            fail("the origin keeps a cache %r" % name)
        kept[found.group(1)] = found.group(2)
    return kept


# Looks for a new build and says how it went: the new worker's last state, or
# "none" where the server has the same.
UPDATE = """navigator.serviceWorker.getRegistration().then(async (registration) => {
  await registration.update();
  const worker = registration.installing;
  if (!worker)
    return "none";
  return new Promise((done) => worker.addEventListener("statechange", () => {
    if (worker.state === "activated" || worker.state === "redundant")
      done(worker.state);
  }));
})"""


def play_offline(page, game, url, entry, answer):
    """The page opened at `url` without the network: it shows, and plays by keys
    alone, Tab from the button before `entry`'s and Space, with its reply."""
    game.page.navigate(url)
    wait_for("the window without the network at " + url, game.blue_corner, 30)
    if page.focused() != "Command1":
        fail("offline, %s has the focus at start" % page.focused())
    page.focus("Command%d" % (entry - 1))
    game.key("Tab", "space")
    page.wait_for_dialog(entry)
    reply(page, game, entry, answer)
    if not solved(page, game, entry):
        fail("offline at %s, the right reply did not solve entry %d" % (url, entry))


def check_copies(game, browser_name):
    """Two copies of the page in two folders of one server: each keeps its own
    offline copy, and plays offline. A new build of one, half copied to the
    server, is not taken for the new build: the old one stays and plays; once
    whole, the new build replaces that folder's old files, and the other's stay.
    One folder holds a file whose name a script's string and an address must
    escape."""
    page = Page(game)
    root = tempfile.mkdtemp(prefix="copies-", dir=game.run.work)
    for folder in ("a", "b"):
        shutil.copytree(game.server.folder, os.path.join(root, folder))
    odd = os.path.join("licences", "it's \"odd\" #1 & ü\\.txt")
    with open(os.path.join(root, "b", odd), "w", encoding="utf-8") as out:
        out.write("odd\n")
    stage_worker(os.path.join(root, "b"))
    game.server.start(root)
    at = {folder: game.server.url + folder + "/" for folder in ("a", "b")}
    for folder in ("a", "b"):
        game.page.navigate(at[folder])
        wait_for("the service worker to keep " + at[folder],
                         lambda: page.js("navigator.serviceWorker.controller !== null"), 30)
    before = kept_builds(page)
    if sorted(before) != sorted(at.values()) or not all(b.startswith(VERSION + "-") for b in before.values()):
        fail("the two copies are kept as %s" % before)
    address = at["b"] + urllib.parse.quote(odd.replace(os.sep, "/"))
    held = page.js("caches.open('zorivek %s %s').then((cache) => cache.match(%s)).then((r) => r && r.text())"
                   % (at["b"], before[at["b"]], json.dumps(address)))
    if held != "odd\n":
        fail("the file named %r is kept as %r" % (odd, held))

    # The new build: its page differs. Its worker reaches the server first.
    new = os.path.join(root, "new")
    shutil.copytree(os.path.join(root, "a"), new)
    path = os.path.join(new, "index.html")
    with open(path, encoding="utf-8") as text:
        markup = text.read().replace('content="%s"' % VERSION, 'content="%s-next"' % VERSION)
    with open(path, "w", encoding="utf-8") as out:
        out.write(markup)
    stage_worker(new)
    game.page.navigate(at["a"])
    shutil.copy(os.path.join(new, "service-worker.js"), os.path.join(root, "a"))
    state = page.js(UPDATE)
    if state != "redundant" or kept_builds(page) != before:
        fail("a half-copied build was taken for the new one: its worker %s, the copies %s" % (state,
                                                                                            kept_builds(page)))
    shutil.copy(path, os.path.join(root, "a"))
    state = page.js(UPDATE)
    after = kept_builds(page)
    if state != "activated" or after[at["b"]] != before[at["b"]] or after[at["a"]] == before[at["a"]]:
        fail("once whole, the new build made the worker %s and the copies %s, from %s" % (state, after, before))

    # Without the network each folder plays its own build; in Chromium the second
    # as an installed app starts, at its manifest's start_url.
    game.server.stop()
    play_offline(page, game, at["a"], 4, "конденсация")
    if page.version() != VERSION + "-next":
        fail("offline, folder a shows the old build")
    start = at["b"]
    if browser_name == "chromium":
        game.page.navigate(start)
        start = check_installable(page, game)
    play_offline(page, game, start, 6, "испарение")
    if page.version() != VERSION:
        fail("offline, folder b shows the other build")


def check_installable(page, game):
    """The app to install, as Chromium sees it from the page open now: no reason
    not to install it; an id, its icons of 192 and 512 pixels and a maskable one
    made from the game's picture. Returns the address that the installed app
    starts at, in the service worker's scope."""
    errors = game.page.call("Page.getInstallabilityErrors")["installabilityErrors"]
    if errors:
        fail("Chromium would not install the page: %s" % errors)
    found = game.page.call("Page.getAppManifest")
    if found["errors"]:
        fail("the manifest has errors: %s" % found["errors"])
    manifest = json.loads(found["data"])
    base = found["url"]
    start, scope = urllib.parse.urljoin(base, manifest["start_url"]), urllib.parse.urljoin(base, manifest["scope"])
    worker = page.js("navigator.serviceWorker.getRegistration().then((r) => r.scope)")
    # One app of the origin's, whichever folder it is installed from: a relative
    # id stands on the origin.
    app = game.page.call("Page.getAppId").get("appId")
    if not start.startswith(scope) or not start.startswith(worker) or app != urllib.parse.urljoin(
            start, "/io.github.zorivek.Zorivek") or manifest.get("id") != "/io.github.zorivek.Zorivek":
        fail("the app %s (%s in the manifest) starts at %s, in scope %s, kept offline for %s" % (
            app, manifest.get("id"), start, scope, worker))
    icons = {(icon["sizes"], icon.get("purpose", "any")): urllib.parse.urljoin(base, icon["src"])
             for icon in manifest["icons"] if icon["type"] == "image/png"}
    if sorted(icons) != [("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")]:
        fail("the manifest's icons are %s" % sorted(icons))
    picture = urllib.parse.urljoin(base, next(i["src"] for i in manifest["icons"] if i["type"] == "image/svg+xml"))
    for (sizes, purpose), address in icons.items():
        size = int(sizes.split("x")[0])
        # The picture drawn by the browser as the icon should show it, beside the
        # icon itself: alike, but for the rasterisers' edges.
        inset = size // 10 if purpose == "maskable" else 0
        drawn = page.js(ICON_LIKE_PICTURE % (json.dumps(address), json.dumps(picture), size, inset))
        if drawn["size"] != [size, size] or drawn["difference"] > 6 or drawn["corner"] != (
                [0, 0, 255, 255] if purpose == "maskable" else [0, 0, 0, 0]):
            fail("the %s icon %s is %s" % (purpose, address, drawn))
    return start


# An icon beside the game's picture drawn by the browser at the same size (in the
# middle, `inset` from each side, for a maskable icon on its blue): its size, its
# top left pixel, and the mean difference per colour.
ICON_LIKE_PICTURE = """(async () => {
  const load = (src) => new Promise((done, failed) => {
    const image = new Image(); image.onload = () => done(image); image.onerror = failed; image.src = src; });
  const [icon, picture] = await Promise.all([load(%s), load(%s)]);
  const size = %d, inset = %d;
  const draw = (paint) => {
    const canvas = document.createElement("canvas"); canvas.width = canvas.height = size;
    const context = canvas.getContext("2d"); paint(context);
    return context.getImageData(0, 0, size, size).data;
  };
  const a = draw((c) => c.drawImage(icon, 0, 0, size, size));
  const b = draw((c) => { if (inset) { c.fillStyle = "#0000ff"; c.fillRect(0, 0, size, size); }
                          c.drawImage(picture, inset, inset, size - 2 * inset, size - 2 * inset); });
  let difference = 0;
  for (let i = 0; i < a.length; i++) difference += Math.abs(a[i] - b[i]);
  return {size: [icon.naturalWidth, icon.naturalHeight], corner: [...a.slice(0, 4)],
          difference: difference / a.length};
})()"""


# Phones' screens, landscape and portrait, in CSS pixels.
PHONES = ((640, 360), (568, 320), (320, 568), (360, 640))


def check_phone(game, browser_name):
    """On a phone's screen, in either orientation, the whole window shows without
    scrolling, as large as the screen lets it, and the longest clue's dialog
    fits; a tap asks a clue and puts the focus in the field, so that the
    on-screen keyboard opens; what that keyboard commits, and keys typed, reach
    the field once each."""
    page = Page(game)
    # A phone from the page's next load on; served anew, as the page was stopped
    # for the offline check.
    game.server.start()
    if "phone" in game.page.unable:
        print("not checked in %s: a phone: %s" % (browser_name, game.page.unable["phone"]))
        return
    game.page.navigate(game.server.url)
    for width, height in PHONES:
        screen = "%dx%d" % (width, height)
        game.page.emulate(width, height, 3, mobile=True)
        # Opened anew: a reload keeps the scale that the screen before had.
        game.page.navigate(game.server.url)
        page.wait_for_window("the window on the phone")
        next_frame(page)
        left, top, window_width, window_height, _, _ = page.window_box()
        shown = page.js("[visualViewport.width, visualViewport.height, visualViewport.scale]")
        if left < 0 or top < 0 or left + window_width > shown[0] or top + window_height > shown[1]:
            fail("the window %s does not fit the phone's screen %s (%s)" % (
                (left, top, window_width, window_height), shown, screen))
        if not page.js("document.scrollingElement.scrollWidth <= innerWidth && "
                       "document.scrollingElement.scrollHeight <= innerHeight"):
            fail("the page scrolls on the phone's screen of %s" % screen)
        shot = game.page.screenshot()
        box = blue_box(shot)
        if not box or box[0] < 1 or box[1] < 1 or box[2] > shot.width - 1 or box[3] > shot.height - 1 \
                or max((box[2] - box[0]) / shot.width, (box[3] - box[1]) / shot.height) < 0.85:
            fail("the phone's screen of %s shows the window at %s of %s" % (screen, box, shot.size))
        # By its keys: Firefox's phone misses some taps on a page shown larger
        # than its layout.
        ask(page, game, 7, "space")
        dialog = page.box("InputBox")
        if dialog[0] < 0 or dialog[1] < 0 or dialog[2] > shown[0] or dialog[3] > shown[1]:
            fail("the dialog %s is cut by the phone's screen of %s, %s" % (dialog, screen, shown))
        game.key("Escape")
        page.wait_closed("Escape")

    for entry, word, commit in ((7, "кипение", True), (8, "топливо", False)):
        tap_clue(page, game, entry)
        if commit:
            game.page.insert_text(word)
        else:
            game.type(word)
        try:
            # Firefox's input method commits a moment later.
            wait_for("the reply in the field on the phone", lambda: page.value("InputBoxField") == word, 5)
        except Failure:
            fail("on the phone the field holds %r for %r" % (page.value("InputBoxField"), word))
        game.key("Return")
        page.wait_closed("Return")
        if not page.hidden("Command%d" % entry):
            fail("the reply typed on the phone did not solve entry %d" % entry)
    game.page.emulate(*SCREEN)


def tap_clue(page, game, entry):
    game.page.tap(*page.centre("Command%d" % entry))
    page.wait_for_dialog(entry)


def check_zoom(game):
    """A whiteboard's 1920x1080 at the browser's 300 %: the window three times as
    large, drawn crisply, centred, and played as at 100 %."""
    page = Page(game)
    game.page.emulate(640, 360, 3)
    game.page.navigate(game.server.url)
    page.wait_for_window("the window at 300 %")
    left, top, width, height, page_width, page_height = page.window_box()
    if (width, height) != (399, 336) or abs(2 * left + width - page_width) > 1 or abs(
            2 * top + height - page_height) > 1:
        fail("at 300 %% the window lies at %s" % ((left, top, width, height),))
    # A browser started anew for the scale (WebKitGTK's) draws its first frame late.
    game.run.wait_until_idle("the page to be drawn at 300 %")
    shot = game.page.screenshot()
    box = blue_box(shot)
    if not box or (box[2] - box[0], box[3] - box[1]) != (1197, 1008) or abs(box[0] - left * 3) > 2 \
            or abs(box[1] - top * 3) > 2:
        fail("at 300 %% the window shows at %s" % (box,))
    # Crisp: the border between two cells is three whole pixels of one colour, and
    # a letter's stroke is drawn from the face, not a picture enlarged.
    x0, y0 = box[0], box[1]
    across = [shot.getpixel((x0 + 3 * (8 + 32 * 5) + dx, y0 + 3 * (8 + 32 * 6) + 45)) for dx in range(-2, 5)]
    border = [p for p in across if p != WHITE]
    if len(border) != 3 or len(set(border)) != 1:
        fail("at 300 %% the border between two cells is drawn %s" % across)
    inside = (x0 + 3 * (8 + 32 * 4) + 4, y0 + 3 * (8 + 32 * 6) + 4)
    letter = shot.crop(inside + (inside[0] + 3 * 33 - 8, inside[1] + 3 * 33 - 8))
    greys = sum(1 for p in letter.convert("L").getdata() if 40 < p < 215)
    inked = sum(1 for p in letter.convert("L").getdata() if p <= 40)
    if inked < 300 or greys > inked / 3:
        fail("at 300 %% the letter Т is blurred: %d inked, %d grey" % (inked, greys))
    game.page.click(*page.centre("Command3"))
    page.wait_for_dialog(3)
    reply(page, game, 3, "отвердевание")
    if not page.hidden("Command3"):
        fail("at 300 % the right reply did not solve entry 3")
    game.page.emulate(*SCREEN)


def check_all_solved(game):
    """Every clue solved in turn: the focus on to the next clue each time, and
    once none is left, to the first control outside the last word; no button left,
    every cell a letter."""
    page = Page(game)
    game.page.reload()
    page.wait_for_window("the window again")
    for entry, answer in ANSWERS.items():
        ask(page, game, entry, "space")
        reply(page, game, entry, answer)
        expected = "Command%d" % (entry + 1) if entry < 9 else cell(0)
        if page.focused() != expected:
            fail("after entry %d, %s has the focus, not %s" % (entry, page.focused(), expected))
    left = page.js("[...document.querySelectorAll('#Form1 button')].filter((b) => !b.hidden).length")
    empty = page.js("[...document.querySelectorAll('#Form1 input')].filter((c) => c.value.length !== 1).length")
    if left or empty:
        fail("with every clue solved, %d buttons are left and %d cells hold no one letter" % (left, empty))


# Markup and script put into the page as an attacker's would be: markup with an
# inline handler, a script by its text and by a text node, a handler by its
# attribute. How each was taken: "taken", or the error thrown.
INJECTIONS = """(() => {
  const tried = {};
  const attempt = (name, inject) => {
    try { inject(); tried[name] = "taken"; } catch (error) { tried[name] = error.name; } };
  attempt("markup", () => document.body.insertAdjacentHTML("beforeend",
    '<img src="zorivek-192.png" onload="window.ranInline = 1">'));
  attempt("script text", () => {
    const script = document.createElement("script"); script.textContent = "window.ranInline = 2";
    document.body.append(script); });
  attempt("script node", () => {
    const script = document.createElement("script"); script.append(document.createTextNode("window.ranInline = 3"));
    document.body.append(script); });
  attempt("handler", () => {
    const image = document.createElement("img"); image.setAttribute("onload", "window.ranInline = 4");
    image.src = "zorivek-192.png"; document.body.append(image); });
  return tried;
})()"""


def check_policy(game):
    """The page's policy stops script that is not the page's own, and says so:
    where the browser has trusted types, markup and a script's text are refused
    as they are put in; whatever reaches the page never runs."""
    page = Page(game)
    tried = page.js(INJECTIONS)
    refused = {"markup", "script text", "handler"}
    if page.js("typeof trustedTypes === 'object'") and any(tried[name] != "TypeError" for name in refused):
        fail("the page took untrusted markup or script: %s" % tried)
    page.js("new Promise((done) => setTimeout(done, 500))")
    if page.js("window.ranInline") is not None:
        fail("the page ran inline script %s" % page.js("window.ranInline"))
    return wait_for("the policy's reports of the blocked script", lambda: len(
        [e for e in game.page.errors() if e.startswith("Content-Security-Policy (")]) >= len(tried) or None, 10)


def test(site, browser_name):
    # Served from a copy, which the checks may change as a new build would.
    work = tempfile.mkdtemp(prefix="zorivek-web-")
    try:
        served = os.path.join(work, "site")
        shutil.copytree(site, served)
        # Built a day ago, as a server's files may be: the browser then keeps its
        # copies a while without asking the server again.
        day_ago = time.time() - 86400
        for folder, _, names in os.walk(served):
            for name in names:
                os.utime(os.path.join(folder, name), (day_ago, day_ago))
        markup = os.path.join(work, "markup")
        os.mkdir(markup)
        played = play(served, browser_name, markup)
        if played:
            play_for_low_vision(served, browser_name)
            check_markup_valid([os.path.join(SOURCE, "web", "index.html"), os.path.join(site, "index.html")]
                               + sorted(os.path.join(markup, name) for name in os.listdir(markup)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if played:
        summary("the page played in %s" % played)


def play(site, browser_name, markup):
    with Browser(browser_name, site) as browser:
        if not playable(browser.page, browser_name):
            return None
        game = check_faces_arrive(browser)
        page = Page(game)
        check_page(page)
        shot = game.screenshot()
        check_first_look(game, shot)
        check_layout(page, game, shot)
        check_axe(page, "at rest")
        keep_markup(page, markup, "at-rest")
        check_tab_order(page, game)
        check_covered_focus(page, game)
        if browser_name == "chromium":
            for theme in ("light", "dark"):
                chromium_colours(page, theme)
                check_own_colours(page, game, theme)
            check_worksheet(page, game, browser_name, "in dark forced colours")
            chromium_colours(page, None)
        ask(page, game, 3, "click")
        check_axe(page, "with the dialog open")
        keep_markup(page, markup, "dialog")
        clues = check_worksheet(page, game, browser_name, "at start, clue 3 asked", letter=True)
        game.key("Escape")
        page.wait_closed("Escape")
        check_dialog(page, game)
        check_axe(page, "after a solve")
        keep_markup(page, markup, "solved")
        check_hidden_button(page, game)
        check_worksheet(page, game, browser_name, "once entries 1, 2 and 5 are solved, 2 just said",
                        clues_before=clues)
        check_markup(page, game)
        check_accessibility(page, game)
        check_quick_moves(page, game)
        check_copies(game, browser_name)
        check_phone(game, browser_name)
        check_zoom(game)
        check_all_solved(game)
        if "console at load" in game.page.unable:
            print("not heard in %s: %s" % (browser_name, game.page.unable["console at load"]))
        errors = game.page.errors()
        if errors:
            fail("the page's console shows errors: %s" % errors)
        check_policy(game)
    return described(browser_name, browser.page)


# Larger text, by the browsers' own settings, and how much larger the grid grows
# with it; Firefox's text-only zoom has no counterpart in Chromium.
LARGER_TEXT = (
    ("Firefox's text-only zoom at 200 %",
     {"firefox": {"browser.zoom.full": False, "browser.display.os-zoom-behavior": 2, "ui.textScaleFactor": 200}}, 2),
    ("a minimum font size of 24 px",
     {"firefox": {"font.minimum-size.x-cyrillic": 24}, "chromium": {"webkit": {"webprefs": {"minimum_font_size": 24}}}},
     1),
)
# Firefox in the user's own colours, as its settings give them: Chromium is given
# them by the protocol (chromium_colours).
FIREFOX_COLOURS = {
    theme: {"browser.display.document_color_use": 2, "browser.display.use_system_colors": False,
            "browser.display.background_color": background, "browser.display.foreground_color": foreground}
    for theme, background, foreground in (("light", "#ffffff", "#000000"), ("dark", "#000000", "#ffffff"))}


def play_for_low_vision(site, browser_name):
    """The page in a browser started for each setting of a low-vision pupil's."""
    for condition, preferences, scale in LARGER_TEXT:
        if browser_name in preferences:
            with Browser(browser_name, site, preferences=preferences[browser_name]) as browser:
                page, game = open_page(browser)
                check_text_fits(page, game, scale, condition)
        else:
            print("not checked in %s: %s, which it has no setting for" % (browser_name, condition))
    if browser_name == "firefox":
        for theme, preferences in FIREFOX_COLOURS.items():
            with Browser(browser_name, site, preferences=preferences) as browser:
                page, game = open_page(browser)
                check_own_colours(page, game, theme)
                check_worksheet(page, game, browser_name, "in the user's %s colours" % theme)


if __name__ == "__main__":
    main(test)
