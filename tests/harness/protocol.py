"""What the browsers' drivers share: the page's base (Page), a protocol of
numbered commands over a websocket (Chromium's DevTools, Firefox's WebDriver
BiDi), the keys as a page hears them and as WebDriver sends them (Firefox and
WebKit), screenshots' decoding, the papers that a page is printed on, and the
watch on the page's Content-Security-Policy.

Every driver gives one page interface, which is also the player's screen (as the
X display's XScreen is on the desktop): navigate, reload, evaluate, emulate
(viewport, scale, a phone), screenshot, print_pdf, point_at, click, tap, key,
type, insert_text, errors, close; drivable, and drivable_not where it is not."""
import base64
import io
import itertools
import json
import threading
import time

import websocket
from PIL import Image

# Where each Russian letter lies on a Russian keyboard, as the page hears it: the
# physical key's code, and the Windows virtual key that browsers report with it.
_RUSSIAN_ROWS = (("йцукенгшщзхъ", "QWERTYUIOP", ("BracketLeft", 219), ("BracketRight", 221)),
                 ("фывапролджэ", "ASDFGHJKL", ("Semicolon", 186), ("Quote", 222)),
                 ("ячсмитьбю", "ZXCVBNM", ("Comma", 188), ("Period", 190)))
RUSSIAN_KEYS = {"ё": ("Backquote", 192)}
for letters, latin, *punctuation in _RUSSIAN_ROWS:
    keys = [("Key" + letter, ord(letter)) for letter in latin] + list(punctuation)
    RUSSIAN_KEYS.update(zip(letters, keys))

# Keys by the names that xdotool gives them: (key, code, virtual key, text).
NAMED_KEYS = {
    "Return": ("Enter", "Enter", 13, "\r"),
    "space": (" ", "Space", 32, " "),
    "Escape": ("Escape", "Escape", 27, ""),
    "Tab": ("Tab", "Tab", 9, ""),
    "BackSpace": ("Backspace", "Backspace", 8, ""),
}
MODIFIERS = {"alt": 1, "ctrl": 2, "shift": 8}
# The same keys as WebDriver names them (its Return is the main Enter key; a
# button takes Firefox's plain " " as a letter typed, not as its Space key).
WEBDRIVER_KEYS = {"Return": "\ue006", "space": "\ue00d", "Escape": "\ue00c", "Tab": "\ue004", "BackSpace": "\ue003",
                  "alt": "\ue00a", "ctrl": "\ue009", "shift": "\ue008"}

# A phone's, as Chrome on Android gives it, and as Firefox on Android does.
MOBILE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                "Chrome/120.0.0.0 Mobile Safari/537.36")
FIREFOX_MOBILE_AGENT = "Mozilla/5.0 (Android 14; Mobile; rv:128.0) Gecko/128.0 Firefox/128.0"

# Run in every document before its own scripts: a violation of the page's policy
# is reported to the test even where the browser's console would not say it.
WATCH_POLICY = """(report) => document.addEventListener("securitypolicyviolation", (event) => report(
    "Content-Security-Policy (" + event.disposition + "): " + event.effectiveDirective + " blocked "
    + (event.blockedURI || "?") + " at " + event.sourceFile + ":" + event.lineNumber), true)"""


# The papers that a page is printed on, portrait: width and height in centimetres.
PAPERS = {"A4": (21.0, 29.7), "Letter": (21.59, 27.94)}

# How long a driver's socket may take to connect; once it has, it waits as long as
# the browser is quiet.
CONNECT_TIMEOUT = 60


def png(data):
    """A screenshot as the drivers send it, base64 of a PNG, as an image."""
    return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")


class Page:
    """What every driver's page shares: keys typed and pressed one at a time,
    each by the driver's _type_letter and _key."""

    # What a test cannot ask of this browser, and why: nothing here.
    unable = {}
    drivable = True
    drivable_not = None

    def type(self, text, delay=0.04):
        """Each letter as a key of its own."""
        for letter in text:
            self._type_letter(letter)
            time.sleep(delay)

    def key(self, *names, delay=0.04):
        """Keys by xdotool's names, with modifiers as in "ctrl+a"."""
        for name in names:
            self._key(name)
            time.sleep(delay)


class WebDriverKeys:
    """Keys as WebDriver's actions send them, classic or BiDi alike: each
    sequence goes through the driver's _perform."""

    def _keys(self, values):
        """Presses the keys in order and lets them go in reverse."""
        self._perform({"type": "key", "id": "keyboard", "actions": [{"type": "keyDown", "value": v} for v in values]
                       + [{"type": "keyUp", "value": v} for v in reversed(values)]})

    def _type_letter(self, letter):
        """A letter as its own key: WebDriver needs no keyboard layout for it."""
        self._keys([letter])

    def _key(self, name):
        *held, last = name.split("+")
        self._keys([WEBDRIVER_KEYS[modifier] for modifier in held] + [WEBDRIVER_KEYS.get(last, last)])


class Socket(Page):
    """A protocol of numbered commands and their answers over a websocket: calls
    wait for their answers; events are kept as they come, in order."""

    def __init__(self, address):
        self.socket = websocket.create_connection(address, suppress_origin=True, timeout=CONNECT_TIMEOUT)
        # Connected: from now on the socket waits as long as the browser is quiet;
        # each call keeps its own deadline.
        self.socket.settimeout(None)
        self.ids = itertools.count(1)
        self.answers = {}
        self.events = []
        self.console = []
        self.lock = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                message = json.loads(self.socket.recv())
            except Exception:
                with self.lock:
                    self.answers[None] = "the browser's socket closed"
                    self.lock.notify_all()
                return
            with self.lock:
                if "id" in message and message.get("type") != "event":
                    self.answers[message["id"]] = message
                elif "method" in message:
                    self.events.append(message)
                    self._keep_console(message["method"], message.get("params", {}))
                self.lock.notify_all()

    def _keep_console(self, method, params):
        """Keeps what an event says of the page's errors in self.console as
        (level, text)."""

    @staticmethod
    def _error(answer):
        """The failure an answer tells, else None."""
        return None

    def call(self, method, timeout=60, **params):
        number = next(self.ids)
        self.socket.send(json.dumps({"id": number, "method": method, "params": params}))
        deadline = time.monotonic() + timeout
        with self.lock:
            while number not in self.answers:
                if None in self.answers:
                    raise RuntimeError(self.answers[None])
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("no answer to " + method)
                self.lock.wait(left)
            answer = self.answers.pop(number)
        error = self._error(answer)
        if error:
            raise RuntimeError("%s: %s" % (method, error))
        return answer.get("result", {})

    def wait_for_event(self, method, since, timeout=60):
        """The first event of a kind after the `since`-th event."""
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for event in self.events[since:]:
                    if event["method"] == method:
                        return event
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("no " + method)
                self.lock.wait(left)

    def errors(self):
        """What the console showed as errors, exceptions included, and every
        violation of the page's Content-Security-Policy."""
        with self.lock:
            return [text for level, text in self.console if level in ("error", "exception", "assert", "policy")]

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
