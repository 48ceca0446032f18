"""WebKit, Safari's engine, as Debian's WebKitGTK gives it: WebKitWebDriver
(classic W3C WebDriver over HTTP) starting WebKitGTK's MiniBrowser on the
test's X display, which it needs, with the same page interface as the other
browsers (protocol.py): navigation, scripts, screenshots, keys and the pointer,
the viewport and its device pixel ratio, and what the page reports of its
errors and of its Content-Security-Policy. What this driver cannot do is in
WebKitPage.unable, with why."""
import glob
import json
import shutil
import socket
import time
import urllib.error
import urllib.request

from .protocol import WATCH_POLICY, Page, WebDriverKeys, png

# Where Debian puts it, in the machine's own multiarch folder.
MINIBROWSER = next(iter(glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")),
                   "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")

# MiniBrowser's window is never narrower, for its toolbar; in CSS pixels.
NARROWEST = 447

# WebDriver's classic protocol tells nothing of the console, and MiniBrowser's
# automation session is private, where WebKit writes no console message out. So
# the page itself tells: its errors, its uncaught exceptions and rejections, and
# each violation of its policy, kept until the test asks. Run once a document
# has loaded: what happens while it loads is not heard.
_WATCH = """(() => {
  if (globalThis.zorivekHeard) return;
  const heard = globalThis.zorivekHeard = [];
  (%s)((text) => heard.push(text));
  addEventListener("error", (event) => heard.push("exception: " + event.message + " at " + event.filename + ":"
    + event.lineno));
  addEventListener("unhandledrejection", (event) => heard.push("unhandled rejection: " + event.reason));
  const error = console.error, assert = console.assert;
  console.error = function (...args) { heard.push("error: " + args.join(" ")); return error.apply(this, args); };
  console.assert = function (condition, ...args) {
    if (!condition) heard.push("assert: " + args.join(" "));
    return assert.call(this, condition, ...args);
  };
})()""" % WATCH_POLICY


def command(work, headless=False, accessibility=False, preferences=None):
    """WebKitWebDriver's command line, on a free port of 127.0.0.1 that its log
    then tells (address); it starts MiniBrowser for the session that the page
    opens. WebKitGTK runs on an X display only, and on the session's
    accessibility bus wherever the bus is there to be found."""
    del work, accessibility
    if preferences:
        raise RuntimeError(WebKitPage.unable["preferences"])
    if headless:
        raise RuntimeError("WebKitGTK's MiniBrowser runs on an X display, never headless")
    if not shutil.which("WebKitWebDriver"):
        raise RuntimeError("no WebKitWebDriver on PATH (Debian's webkit2gtk-driver)")
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    # WebKitWebDriver tells nothing of itself: its log is told its port first.
    return ["sh", "-c", 'echo "WebKitWebDriver at http://127.0.0.1:$1"; exec WebKitWebDriver --port="$1"', "sh",
            str(port)], {}


def address(log_text):
    """The driver's address, once its log tells it."""
    for line in log_text.splitlines():
        if line.startswith("WebKitWebDriver at "):
            return line.split()[-1]
    return None


class WebKitPage(WebDriverKeys, Page):
    """MiniBrowser's one page, over a WebDriver session."""

    # What a test cannot ask of this driver, and why.
    unable = {
        "phone": "MiniBrowser's window is never narrower than 447 CSS pixels (its toolbar), WebKitGTK lays "
                 "the page out by no meta viewport, and WebKitWebDriver sends a touch pointer as a mouse "
                 "(pointerType \"mouse\", navigator.maxTouchPoints 0): no phone can be emulated",
        "input method": "WebDriver has no way to commit text as an input method does",
        "console at load": "WebDriver tells nothing of the console, and MiniBrowser's automation session is "
                           "private, where WebKit writes no console message out: errors and policy violations "
                           "are heard only from the page's load on",
        "hold requests": "classic WebDriver has no way to hold a request on its way to the server",
        "preferences": "MiniBrowser takes no settings of a user's (text size, colours) through WebDriver",
        "print": "WebKitWebDriver has no print (its answer to WebDriver's Print Page is \"unknown command\")",
    }

    def __init__(self, url):
        self.url = url
        self.session = None
        self.version = "?"
        self.scale = 1
        self.heard = []
        # The window's toolbar above the page, in CSS pixels.
        self.chrome_height = None
        deadline = time.monotonic() + 30
        while True:
            try:
                if self._request("GET", "/status", timeout=5).get("ready"):
                    break
            except (OSError, RuntimeError):
                pass
            if time.monotonic() > deadline:
                raise RuntimeError("WebKitWebDriver does not answer at " + url)
            time.sleep(0.1)
        self._start()

    # The protocol --------------------------------------------------------------

    def _request(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.url + path, data=data, method=method,
                                         headers={"Content-Type": "application/json; charset=utf-8"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as answer:
                value = json.load(answer)["value"]
        except urllib.error.HTTPError as failure:
            value = json.load(failure)["value"]
        if isinstance(value, dict) and "error" in value:
            raise RuntimeError("%s %s: %s: %s" % (method, path, value["error"], value.get("message")))
        return value

    def call(self, method, path, body=None, timeout=60):
        return self._request(method, "/session/%s%s" % (self.session, path), body, timeout)

    def _start(self):
        """A session, and with it a MiniBrowser, at the device pixel ratio asked:
        GTK's, which is set only as the browser starts."""
        arguments = ["--automation"]
        if self.scale != 1:
            binary, arguments = "/usr/bin/env", ["GDK_SCALE=%d" % self.scale, MINIBROWSER] + arguments
        else:
            binary = MINIBROWSER
        answer = self._request("POST", "/session", {"capabilities": {"alwaysMatch": {
            "browserName": "MiniBrowser", "webkitgtk:browserOptions": {"binary": binary, "args": arguments}}}})
        self.session = answer["sessionId"]
        self.version = answer["capabilities"].get("browserVersion", "?")
        outer, inner = self.evaluate("[outerHeight, innerHeight]")
        self.chrome_height = outer - inner

    def evaluate(self, expression):
        """The expression's value as JSON gives it (promises awaited), run as the
        driver runs scripts: beside the page's policy, not under it."""
        text = self.call("POST", "/execute/sync", {
            "script": "return Promise.resolve((\n%s\n)).then((value) => JSON.stringify(value) ?? null)" % expression,
            "args": []})
        return None if text is None else json.loads(text)

    def accessible(self, selector):
        """The role and the name that WebKit gives a screen reader for the first
        element that a CSS selector finds: its own accessibility's, computed."""
        found = self.call("POST", "/element", {"using": "css selector", "value": selector})
        element = "/element/%s" % next(iter(found.values()))
        return self.call("GET", element + "/computedrole"), self.call("GET", element + "/computedlabel")

    def _watch(self):
        self.call("POST", "/execute/sync", {"script": _WATCH, "args": []})

    def _gather(self):
        """Keeps what the page heard, before it goes with its document; once the
        browser has ended, what it heard is all there is."""
        if not self.session:
            return
        try:
            self.heard += self.evaluate("globalThis.zorivekHeard ? zorivekHeard.splice(0) : []") or []
        except (OSError, RuntimeError):
            pass

    def errors(self):
        """What the page reported as errors, exceptions included, and every
        violation of its policy, from its load on."""
        self._gather()
        return list(self.heard)

    # The screen --------------------------------------------------------------

    def emulate(self, width, height, scale=1, mobile=False):
        """The viewport, in CSS pixels, and its device pixel ratio, by the
        window's size; a new ratio starts the browser anew, on the page it
        showed."""
        if mobile:
            raise RuntimeError(self.unable["phone"])
        if scale != int(scale):
            raise RuntimeError("GTK scales a window by whole numbers only, not %s" % scale)
        if int(scale) != self.scale:
            shown = self.call("GET", "/url")
            self._gather()
            self.call("DELETE", "", timeout=10)
            self.scale = int(scale)
            self._start()
            if shown.startswith("http"):
                self.navigate(shown)
        if width < NARROWEST:
            raise RuntimeError(self.unable["phone"])
        want = [width, height]
        rect = [width, height + self.chrome_height]
        for _ in range(3):
            self.call("POST", "/window/rect", {"x": 0, "y": 0, "width": rect[0], "height": rect[1]})
            seen = self.evaluate("[innerWidth, innerHeight]")
            if seen == want:
                break
            rect = [r + w - s for r, w, s in zip(rect, want, seen)]
        else:
            raise RuntimeError("MiniBrowser's viewport is %s, not %s" % (seen, want))

    def navigate(self, url, loaded=True):
        """Opens the page and waits until it has loaded, as WebDriver's sessions
        do, whatever `loaded` says."""
        del loaded
        self._gather()
        self.call("POST", "/url", {"url": url})
        self._watch()

    def reload(self):
        self._gather()
        self.call("POST", "/refresh", {})
        self._watch()

    def screenshot(self):
        """The viewport as an image, in device pixels, once the page has drawn a
        frame: WebKit's snapshot is of the last frame drawn, which on a loaded
        machine may still be the page before."""
        self.evaluate("new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(0))))")
        return png(self.call("GET", "/screenshot"))

    # Input, at CSS pixels --------------------------------------------------

    def _perform(self, sequence):
        self.call("POST", "/actions", {"actions": [sequence]})

    def _pointer(self, actions):
        self._perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": actions})

    def point_at(self, x, y):
        self._pointer([{"type": "pointerMove", "x": round(x), "y": round(y)}])

    def click(self, x, y):
        self._pointer([{"type": "pointerMove", "x": round(x), "y": round(y)},
                       {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}])

    def tap(self, x, y):
        raise RuntimeError(self.unable["phone"])

    def print_pdf(self, paper="A4"):
        raise RuntimeError(self.unable["print"])

    def insert_text(self, text):
        raise RuntimeError(self.unable["input method"])

    def close(self):
        if self.session:
            self._gather()
            try:
                self.call("DELETE", "", timeout=5)
            except (OSError, RuntimeError):
                pass
            self.session = None
