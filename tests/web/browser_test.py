"""The harness's browsers, each on a small page of its own: a field, a button and a
modal dialog under a Content-Security-Policy. In Chromium, Firefox and WebKit, one
script: navigation, scripts and their values, a screenshot's pixels, a click, a
Cyrillic word typed and read back, Return, Escape, Tab, the page printed on A4 and
on Letter, a phone's viewport, a tap and text committed as its keyboard commits it,
a console free of errors, a session that still answers and hears the page after a
quiet while longer than its socket's time to connect; then, in a run of its own, a
page that breaks its policy and logs errors, all of which must be reported. Nothing
of either run may be left. Prints each browser's times, and what a browser's driver
cannot be asked, with why.
Usage: python3 -m tests.web.browser_test [--display] [chromium|firefox|webkit ...]
With --display, the browsers run on the harness's X server, not headless;
WebKit always does."""
import os
import tempfile
import time

from PIL import Image

from ..harness import protocol
from ..harness.browsers import BROWSERS, HEADLESS, Browser, playable
from ..harness.chromium import ChromiumPage
from ..harness.display import SCREEN
from ..harness.pixels import BLUE, WHITE, blue_box, read_pdf
from ..harness.run import describe, fail, main, wait_for

POLICY = '<meta http-equiv="Content-Security-Policy" content="default-src \'self\'">'
HEAD = """<!DOCTYPE html>
<html lang="ru"><head><meta charset="utf-8">
%s
<meta name="viewport" content="width=device-width">
<title>Проба</title>
<link rel="stylesheet" href="page.css">
<script src="%s" defer></script>
</head>"""
PAGE = (HEAD % (POLICY, "page.js")) + """<body>
<div id="swatch"></div>
<input id="field" autocomplete="off">
<button id="ask">Вопрос</button>
<dialog id="dialog" aria-label="Вопрос 1"><form method="dialog">
<input id="reply" autocomplete="off"><button id="ok" value="ok">OK</button></form></dialog>
</body></html>
"""
# The inline script is what the policy forbids; the page's own file logs an error
# and throws one.
BROKEN = (HEAD % (POLICY, "noisy.js")) + """<body>
<script>document.title = "inline script ran";</script>
</body></html>
"""
STYLE = """body { margin: 0; background: white; }
#swatch { position: absolute; left: 0; top: 0; width: 100px; height: 100px; background: rgb(0, 0, 255); }
#field { position: absolute; left: 120px; top: 10px; width: 200px; height: 30px; }
#ask { position: absolute; left: 120px; top: 60px; width: 120px; height: 40px; }
"""
SCRIPT = """window.seen = [];
const dialog = document.getElementById("dialog");
document.getElementById("ask").addEventListener("click", () => {
    dialog.returnValue = "";
    document.getElementById("reply").value = "";
    dialog.showModal();
});
dialog.addEventListener("close", () => seen.push("close " + dialog.returnValue + " "
    + document.getElementById("reply").value));
document.addEventListener("pointerdown", (event) => seen.push("pointerdown " + event.pointerType));
"""
NOISY = """console.error("намеренная ошибка");
setTimeout(() => { throw new Error("намеренное исключение"); }, 0);
"""

# The sockets' time to connect, shrunk for the test, and a quiet while longer than
# that: a session lasts as long as its browser, however quiet.
CONNECT_TIMEOUT = 2
QUIET = 3

# Where the button is, in CSS pixels: its centre.
BUTTON = (180, 80)
FIELD = (220, 25)


def make_site(folder):
    # Browsers ask for it: a missing one is an error in the console.
    Image.new("RGB", (16, 16), BLUE).save(os.path.join(folder, "favicon.ico"))
    for name, text in (("index.html", PAGE), ("broken.html", BROKEN), ("page.css", STYLE), ("page.js", SCRIPT),
                       ("noisy.js", NOISY)):
        with open(os.path.join(folder, name), "w", encoding="utf-8") as file:
            file.write(text)


def expect(what, got, wanted):
    if got != wanted:
        fail("%s: %r, not %r" % (what, got, wanted))


def active(page):
    return page.evaluate("document.activeElement.id")


def check_scripts(page):
    expect("the title", page.evaluate("document.title"), "Проба")
    expect("a value with every JSON type",
           page.evaluate("({list: [1, 'два', null, true, 2.5], nested: {empty: {}}, none: undefined})"),
           {"list": [1, "два", None, True, 2.5], "nested": {"empty": {}}})
    expect("a promise's value", page.evaluate("new Promise((done) => setTimeout(() => done(7), 50))"), 7)
    try:
        page.evaluate("no_such_name")
    except RuntimeError:
        pass
    else:
        fail("a script's exception was not raised")


def check_screenshot(page, size, scale):
    shot = page.screenshot()
    expect("the screenshot's size", shot.size, size)
    expect("the swatch's colour", shot.getpixel((50 * scale, 50 * scale)), BLUE)
    expect("the background's colour", shot.getpixel((50 * scale, 150 * scale)), WHITE)


def dialog_open(page):
    return page.evaluate("document.getElementById('dialog').open")


def closes(page):
    """What the dialog gave each time it closed: its return value and its field's."""
    return page.evaluate("seen.filter((event) => event.startsWith('close'))")


def check_dialog(page):
    """A click asks; Cyrillic typed into the dialog's field is its reply, given by
    Return; Space asks again from the button, and Escape cancels."""
    page.click(*BUTTON)
    wait_for("the dialog to open on a click", lambda: dialog_open(page), 5)
    expect("the focus in the open dialog", active(page), "reply")
    page.type("снег")
    expect("the reply typed", page.evaluate("document.getElementById('reply').value"), "снег")
    page.key("Return")
    wait_for("Return to close the dialog", lambda: closes(page), 5)
    expect("the focus after the dialog", active(page), "ask")
    page.key("space")
    wait_for("the dialog to open on Space", lambda: dialog_open(page), 5)
    page.type("вода")
    page.key("Escape")
    wait_for("Escape to close the dialog", lambda: len(closes(page)) == 2, 5)
    expect("what the dialog gave", closes(page), ["close ok снег", "close  вода"])


def check_keys(page):
    """Tab and Shift+Tab between the field and the button; BackSpace."""
    page.click(*FIELD)
    expect("the focus after a click into the field", active(page), "field")
    page.key("Tab")
    expect("the focus after Tab", active(page), "ask")
    page.key("shift+Tab")
    expect("the focus after Shift+Tab", active(page), "field")
    page.type("снегь")
    page.key("BackSpace")
    expect("the field's text", page.evaluate("document.getElementById('field').value"), "снег")


def check_tree(page):
    """The tree a screen reader is given, which only the DevTools protocol shows."""
    buttons = [node for node in page.ax_tree() if not node.get("ignored")
               and node.get("role", {}).get("value") == "button"]
    expect("the buttons a screen reader is told", [node.get("name", {}).get("value") for node in buttons],
           ["Вопрос"])


def check_print(page, name):
    """The page as Print gives it, on each paper: one sheet of that size, with
    the button's text, and the swatch in its blue, backgrounds printed."""
    if "print" in page.unable:
        print("%s: no print checked: %s" % (name, page.unable["print"]))
        return
    dpi = 48
    for paper, (width, height) in protocol.PAPERS.items():
        text, sheets = read_pdf(page.print_pdf(paper), dpi)
        expect("the sheets printed on " + paper, len(sheets), 1)
        size = [round(centimetres / 2.54 * dpi) for centimetres in (width, height)]
        if any(abs(a - b) > 1 for a, b in zip(sheets[0].size, size)):
            fail("the sheet printed on %s is %s pixels at %d dpi, not %s" % (paper, sheets[0].size, dpi, size))
        if "Вопрос" not in text:
            fail("the sheet printed on %s reads %r" % (paper, text))
        swatch = blue_box(sheets[0])
        if not swatch or abs(swatch[2] - swatch[0] - 100 * dpi / 96) > 2:
            fail("the sheet printed on %s shows the swatch at %s" % (paper, swatch))


def check_phone(browser):
    """A 360x640 phone at 3x, touched: the page sees a touch screen, and a tap on
    the button asks, with the focus in the dialog's field."""
    page = browser.page
    if "phone" in page.unable:
        print("%s: no phone checked: %s" % (browser.name, page.unable["phone"]))
        return
    page.emulate(360, 640, 3, mobile=True)
    page.navigate(browser.server.url)
    expect("the phone's viewport", page.evaluate("[innerWidth, innerHeight, devicePixelRatio]"), [360, 640, 3])
    if not page.evaluate("navigator.maxTouchPoints > 0 && matchMedia('(pointer: coarse)').matches"):
        fail("the page sees no touch screen")
    if "Mobile" not in page.evaluate("navigator.userAgent"):
        fail("the user agent is not a phone's: " + page.evaluate("navigator.userAgent"))
    check_screenshot(page, (1080, 1920), 3)
    page.tap(*BUTTON)
    wait_for("the dialog to open on a tap", lambda: dialog_open(page), 5)
    expect("what the tap was", page.evaluate("seen"), ["pointerdown touch"])
    expect("the focus in the dialog opened by a tap", active(page), "reply")
    # As an on-screen keyboard gives it: text committed, then a key.
    page.insert_text("сне")
    page.type("г")
    expect("the reply given on the phone", page.evaluate("document.getElementById('reply').value"), "снег")
    page.emulate(*SCREEN)


def check_quiet(page):
    """After a quiet while, a call is answered and the page's events are heard."""
    time.sleep(QUIET)
    page.reload()
    expect("the title after a quiet while", page.evaluate("document.title"), "Проба")


def play(site, name, headless):
    """Plays the page; the times of the browser's start, of the play and of its end."""
    times = {}
    start = time.monotonic()
    browser = Browser(name, site, headless=headless)
    with browser:
        page = browser.page
        if not playable(page, name):
            return None
        times["start"] = time.monotonic() - start
        start = time.monotonic()
        page.navigate(browser.server.url)
        check_scripts(page)
        check_screenshot(page, SCREEN, 1)
        check_dialog(page)
        check_keys(page)
        check_print(page, name)
        if isinstance(page, ChromiumPage):
            check_tree(page)
        elif hasattr(page, "accessible"):
            expect("the button as WebKit gives it a screen reader", page.accessible("#ask"), ("button", "Вопрос"))
        check_phone(browser)
        errors = page.errors()
        if errors:
            fail("the console shows errors: %s" % errors)
        times["play"] = time.monotonic() - start
        check_quiet(page)
        start = time.monotonic()
    check_left(browser)
    times["end"] = time.monotonic() - start
    return times


# The broken page's faults, made once it has loaded, for a browser that hears
# none while a page loads.
LATE_FAULTS = """(() => {
  const inline = document.createElement("script");
  inline.textContent = 'document.title = "inline script ran"';
  document.body.append(inline);
  const noisy = document.createElement("script");
  noisy.src = "noisy.js";
  document.body.append(noisy);
})()"""


def check_broken(site, name, headless):
    """A page that breaks its policy and logs an error and an exception: each is
    reported, and the inline script did not run."""
    browser = Browser(name, site, headless=headless)
    with browser:
        page = browser.page
        page.navigate(browser.server.url + "broken.html")
        if "console at load" in page.unable:
            print("%s: the broken page's faults made again once it has loaded: %s"
                  % (name, page.unable["console at load"]))
            page.evaluate(LATE_FAULTS)
        wanted = ("Content-Security-Policy (enforce): script-src-elem blocked inline",
                  "намеренная ошибка", "намеренное исключение")
        wait_for("every error to be reported",
                 lambda: all(any(text in error for error in page.errors()) for text in wanted), 10)
        expect("the title", page.evaluate("document.title"), "Проба")
    check_left(browser)
    return page.errors()


def check_left(browser):
    """Nothing of the run is left: no process, no folder."""
    deadline = time.monotonic() + 5
    while browser.run.processes():
        if time.monotonic() > deadline:
            fail("left running: " + "; ".join(map(describe, browser.run.processes())))
        time.sleep(0.1)
    if os.path.exists(browser.work):
        fail("the run's folder is left: " + browser.work)


def test(*arguments):
    headless = "--display" not in arguments
    names = [name for name in arguments if name != "--display"] or list(BROWSERS)
    protocol.CONNECT_TIMEOUT = CONNECT_TIMEOUT
    with tempfile.TemporaryDirectory(prefix="zorivek-site-") as site:
        make_site(site)
        for name in names:
            times = play(site, name, headless)
            if times is None:
                continue
            errors = check_broken(site, name, headless)
            print("%s%s: started in %.1f s, played in %.1f s, ended in %.1f s; the broken page reported %d errors"
                  % (name, "" if headless and name in HEADLESS else " on the display", times["start"],
                     times["play"], times["end"], len(errors)))
            for error in errors:
                print("    " + error)
    print("browser test passed")


if __name__ == "__main__":
    main(test)
