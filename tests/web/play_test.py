"""The web page in a browser, Chromium or Firefox headless or WebKitGTK on the
test's X display, served from 127.0.0.1 and played from outside as a person
would: the window centred on the page, its
controls at their pixel places in their faces and colours, stacked and chained for
Tab as on the desktop; the focus, Space, Return and a click; the modal dialog and a
click on the page behind it; wrong, right and cancelled replies typed in Cyrillic,
and typed markup; what a screen reader is given; a phone's screen, tapped and typed
into; the browser's zoom at 300 %; a reload with the server gone; the page's
policy, and a console free of errors. What a browser's driver cannot do is
said, and left out there.
Usage: python3 -m tests.web.play_test SITE_FOLDER chromium|firefox|webkit"""
import json
import os
import re
import shutil
import tempfile
import time

from ..harness.browsers import Browser, described, playable
from ..harness.display import SCREEN
from ..harness.chromium import ChromiumPage
from ..harness.game import BUTTONS, TITLE
from ..harness.pixels import BLUE, BUTTON_FACE, WHITE, blue_box, darkest, pixel
from ..harness.run import fail, main, summary, wait_for
from ..scenes import ANSWERS, CLUES, check_first_look, check_row_four_shows_snow

VERSION = "1.00"
# Each row's first cell and column, and its length.
ROWS = [(0, 2, 9), (9, 0, 7), (16, 0, 12), (28, 0, 11), (39, 1, 4), (43, 1, 9), (52, 1, 9), (61, 0, 7),
        (68, 3, 7), (75, 3, 6)]
CELLS = {first + k: (row, column + k) for row, (first, column, length) in enumerate(ROWS) for k in range(length)}


def cell(n):
    return "Text1_%d" % n


TAB_ORDER = (["Command1"] + [cell(n) for n in range(16)] + ["Command2"] + [cell(n) for n in range(16, 81)]
             + ["Command%d" % n for n in range(3, 10)])
# Bottom first: each button above the cell it covers.
STACKING = ([cell(n) for n in range(6)] + ["Command1"] + [cell(n) for n in range(6, 16)] + ["Command2"]
            + [cell(n) for n in range(16, 81)] + ["Command%d" % n for n in range(3, 10)])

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
        self.game = game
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
    version = page.js("document.querySelector('meta[name=version]').content")
    if version != VERSION:
        fail("the page gives version %r" % version)
    policy = page.js("document.querySelector('meta[http-equiv=Content-Security-Policy]').content")
    for part in ("default-src 'none'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self'"):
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
        found = page.js("(() => { const w = document.getElementById('Form1').getBoundingClientRect();"
                        " return document.elementFromPoint(w.left + %d, w.top + %d).id; })()" % (bx + 16, by + 16))
        if found != "Command%d" % entry:
            fail("%s lies above button %d" % (found, entry))

    shown = {n: controls[cell(n)]["text"] for n in CELLS if controls[cell(n)]["text"]}
    expected = dict(zip((2, 13, 20, 32, 42, 46, 52, 53, 54, 55, 56, 57, 58, 59, 60, 65, 69, 76), "АГРЕГАСОСТОЯНИЕНОЕ"))
    if shown != expected:
        fail("the cells show %s at start" % shown)
    # The face the page brings, loaded for the first frame: its letters are drawn
    # in it, and its widest capitals fit a cell.
    loaded = page.js("[...document.fonts].filter((f) => f.family.includes('Zorivek') && f.status === 'loaded')"
                     ".map((f) => f.weight + ' ' + f.unicodeRange)")
    if not any(face.startswith(("700", "bold")) and "U+4" in face.upper() for face in loaded):
        fail("the cells' face is not loaded: %s" % loaded)
    widths = page.js("(() => { const c = document.createElement('canvas').getContext('2d');"
                     " c.font = 'bold 24px \"Zorivek Narrow\"';"
                     " return [...'ЩШЖЮЫМФ'].map((l) => c.measureText(l).width); })()")
    if max(widths) > 29:
        fail("the widest capitals are %s pixels wide: more than a cell holds" % widths)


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
    page.js("document.getElementById('Command1').focus()")


def ask(page, game, entry, how):
    """Opens a clue's dialog by a click, or by Space or Return on its button."""
    if how == "click":
        game.click_button(entry)
    else:
        page.js("document.getElementById('Command%d').focus()" % entry)
        game.key(how)
    page.wait_for_dialog(entry)
    prompt = page.js("document.getElementById('InputBoxPrompt').textContent")
    if prompt != CLUES[entry]:
        fail("clue %d's dialog asks %r" % (entry, prompt))
    if page.value("InputBoxField") != "":
        fail("clue %d's field opens with %r" % (entry, page.value("InputBoxField")))
    labels = page.js("[...document.querySelectorAll('#InputBox button')].map((b) => b.textContent)")
    if labels != ["OK", "Отмена"] or page.js("document.getElementById('InputBoxTitle').textContent") != "":
        fail("the dialog shows %s" % labels)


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
        box = page.js("(() => { const b = document.getElementById('InputBoxCancel').getBoundingClientRect();"
                      " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
        game.click(*box)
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
    dialog = page.js("(() => { const b = document.getElementById('InputBox').getBoundingClientRect();"
                     " return [b.left, b.top, b.right, b.bottom]; })()")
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
    if page.js("document.getElementById('notice').textContent") != "":
        fail("a wrong reply was announced, or the last right one is still there to be read again")
    ask(page, game, 5, "Return")
    reply(page, game, 5, "снег")
    if not solved(page, game, 5):
        fail("the right reply left button 5")
    letters = [page.value(cell(n)) for n in range(39, 43)]
    if letters != list("СНЕГ") or page.focused() != "Command6":
        fail("row 4 shows %s and %s has the focus" % (letters, page.focused()))
    if page.js("document.getElementById('notice').textContent") != "Слово 5 разгадано: СНЕГ":
        fail("the solved word is not announced: %r" % page.js("document.getElementById('notice').textContent"))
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
    if page.js("document.getElementById('notice').textContent") != "":
        fail("the notice holds something without a word solved")


def check_hidden_button(page, game):
    """A solved button takes no focus: Tab passes from the cell before it to the
    cell after."""
    ask(page, game, 2, "click")
    reply(page, game, 2, "энергия")
    if page.focused() != "Command3":
        fail("after entry 2, %s has the focus" % page.focused())
    page.js("document.getElementById('Text1_15').focus()")
    game.key("Tab")
    if page.focused() != cell(16):
        fail("Tab from cell 15 went to %s, past the hidden button 2" % page.focused())


def check_markup(page, game):
    """Whatever is typed is text: into a cell, and as a reply."""
    markup = "<img src=x onerror=alert(1)>"
    page.js("document.getElementById('Text1_30').focus()")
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
    # The page behind the dialog is out of reach.
    if any(n.get("name", {}).get("value") == "Вопрос 4" and not n.get("ignored") for n in nodes):
        fail("the page behind the dialog is offered while it is open")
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


def check_update(game):
    """A new build on the server: once the browser has looked for one, the page is
    the new build's, and the old build's files are gone, though the browser's own
    cache still holds them."""
    page = Page(game)
    wait_for("the service worker to keep the page",
                     lambda: page.js("navigator.serviceWorker.controller !== null"), 30)
    kept = page.js("caches.keys()")
    if len(kept) != 1 or not kept[0].startswith("zorivek-" + VERSION + "-"):
        fail("the service worker keeps %s" % kept)
    for name, old, new in (("index.html", 'content="%s"' % VERSION, 'content="%s-next"' % VERSION),
                           ("service-worker.js", kept[0], kept[0] + "-next")):
        path = os.path.join(game.server.folder, name)
        text = open(path, encoding="utf-8").read()
        with open(path, "w", encoding="utf-8") as out:
            out.write(text.replace(old, new))
    page.js("navigator.serviceWorker.getRegistration().then((r) => r.update())")
    wait_for("the new build's files alone to be kept",
                     lambda: page.js("caches.keys()") == [kept[0] + "-next"], 30)
    game.page.reload()
    wait_for("the new build's page", lambda: page.js(
        "document.querySelector('meta[name=version]').content") == VERSION + "-next", 30)


def check_offline(game):
    """With the server gone, the page comes back from the service worker's copy,
    and plays: by keys alone, Tab from button 3 to button 4, and its reply."""
    page = Page(game)
    wait_for("the service worker to keep the page",
                     lambda: page.js("navigator.serviceWorker.controller !== null"), 30)
    game.server.stop()
    game.page.reload()
    wait_for("the window without the network", game.blue_corner, 30)
    if page.focused() != "Command1":
        fail("offline, %s has the focus at start" % page.focused())
    page.js("document.getElementById('Command3').focus()")
    game.key("Tab", "space")
    page.wait_for_dialog(4)
    reply(page, game, 4, "конденсация")
    if not solved(page, game, 4):
        fail("offline, the right reply did not solve entry 4")


def check_phone(game, browser_name):
    """On a phone's screen the whole window shows without scrolling; a tap asks a
    clue and puts the focus in the field, so that the on-screen keyboard opens;
    what that keyboard commits, and keys typed, reach the field once each."""
    page = Page(game)
    # A phone from the page's next load on; served anew, as the page was stopped
    # for the offline check.
    game.server.start()
    if "phone" in game.page.unable:
        print("not checked in %s: a phone: %s" % (browser_name, game.page.unable["phone"]))
        return
    game.page.navigate(game.server.url)
    game.page.emulate(360, 640, 3, mobile=True)
    game.page.reload()
    wait_for("the window on the phone", lambda: page.js("!!document.getElementById('Form1')"), 30)
    left, top, width, height, _, _ = page.window_box()
    shown = page.js("[visualViewport.width, visualViewport.height, visualViewport.scale]")
    if left < 0 or top < 0 or left + width > shown[0] or top + height > shown[1]:
        fail("the window %s does not fit the phone's screen %s" % ((left, top, width, height), shown))
    if not page.js("document.scrollingElement.scrollWidth <= innerWidth && "
                   "document.scrollingElement.scrollHeight <= innerHeight"):
        fail("the page scrolls on the phone")
    box = blue_box(game.page.screenshot())
    if not box or box[2] - box[0] < 1000:
        fail("the phone shows the window %s pixels across, not its screen's width" % (box,))

    for entry, word, commit in ((7, "кипение", True), (8, "топливо", False)):
        centre = page.js("(() => { const b = document.getElementById('Command%d').getBoundingClientRect();"
                         " return [b.left + b.width / 2, b.top + b.height / 2]; })()" % entry)
        game.page.tap(*centre)
        page.wait_for_dialog(entry)
        box = page.js("(() => { const b = document.getElementById('InputBox').getBoundingClientRect();"
                      " return [b.left, b.right]; })()")
        if box[0] < 0 or box[1] > shown[0]:
            fail("the dialog %s is cut by the phone's screen" % box)
        if commit:
            game.page.insert_text(word)
        else:
            game.type(word)
        if page.value("InputBoxField") != word:
            fail("on the phone the field holds %r for %r" % (page.value("InputBoxField"), word))
        game.key("Return")
        page.wait_closed("Return")
        if not page.hidden("Command%d" % entry):
            fail("the reply typed on the phone did not solve entry %d" % entry)
    game.page.emulate(*SCREEN)


def check_zoom(game):
    """A whiteboard's 1920x1080 at the browser's 300 %: the window three times as
    large, drawn crisply, centred, and played as at 100 %."""
    page = Page(game)
    game.page.emulate(640, 360, 3)
    game.server.start()
    game.page.navigate(game.server.url)
    wait_for("the window at 300 %", lambda: page.js("!!document.getElementById('Form1')"), 30)
    left, top, width, height, page_width, page_height = page.window_box()
    if (width, height) != (399, 336) or abs(2 * left + width - page_width) > 1 or abs(
            2 * top + height - page_height) > 1:
        fail("at 300 %% the window lies at %s" % ((left, top, width, height),))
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
    centre = page.js("(() => { const b = document.getElementById('Command3').getBoundingClientRect();"
                     " return [b.left + b.width / 2, b.top + b.height / 2]; })()")
    game.page.click(*centre)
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
    wait_for("the window again", lambda: page.js("!!document.getElementById('Form1')"), 30)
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


def check_policy(game):
    """The page's policy stops script that is not the page's own, an inline
    handler and an inline script alike, and says so."""
    page = Page(game)
    page.js("document.body.insertAdjacentHTML('beforeend', "
            "'<img id=injected src=zorivek.png onload=\"window.ranInline = 1\">')")
    page.js("(() => { const s = document.createElement('script'); s.textContent = 'window.ranInline = 2';"
            " document.body.append(s); })()")
    wait_for("the injected picture to load", lambda: page.js("document.getElementById('injected').complete"))
    time.sleep(0.5)
    if page.js("window.ranInline") is not None:
        fail("the page ran inline script %s" % page.js("window.ranInline"))
    reported = wait_for("the policy's reports of the blocked script", lambda: len(
        [e for e in game.page.errors() if re.search(r"Content.Security.Policy|CSP", e)]) >= 2 or None, 10)
    return reported


def test(site, browser_name):
    # Served from a copy, which the update check changes as a new build would.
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
        played = play(served, browser_name)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if played:
        summary("the page played in %s" % played)


def play(site, browser_name):
    with Browser(browser_name, site) as browser:
        if not playable(browser.page, browser_name):
            return None
        game = browser.open_game()
        page = Page(game)
        check_page(page)
        shot = game.screenshot()
        check_first_look(game, shot)
        check_layout(page, game, shot)
        check_tab_order(page, game)
        check_dialog(page, game)
        check_hidden_button(page, game)
        check_markup(page, game)
        check_accessibility(page, game)
        check_update(game)
        check_offline(game)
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


if __name__ == "__main__":
    main(test)
