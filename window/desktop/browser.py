"""The browser that the harness plays the web build in: Debian's Chromium,
headless, with WebGL drawn in software, on pages served from 127.0.0.1 alone,
driven over the DevTools protocol: its screenshots, its keys, pointer and touch,
and what its console says."""
import base64
import io
import itertools
import json
import os
import re
import shutil
import threading
import time
import urllib.request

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

# A phone's, as Chrome on Android gives it.
MOBILE_AGENT = ("Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) "
                "Chrome/120.0.0.0 Mobile Safari/537.36")


def command(work, root):
    """Chromium's command line: a profile of its own in `work`, nothing fetched
    from the network in the background, and no sandbox only where it runs as root,
    where Chromium would not start with one."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        raise RuntimeError("no chromium on PATH")
    return [chromium, "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-extensions",
            "--user-data-dir=" + os.path.join(work, "chromium"), "--remote-debugging-address=127.0.0.1",
            "--remote-debugging-port=0", "--window-size=1024,768"] + (["--no-sandbox"] if root else []) \
        + ["about:blank"]


def devtools_address(log_text):
    found = re.search(r"DevTools listening on (ws://127\.0\.0\.1:\d+/\S+)", log_text)
    return found.group(1) if found else None


class Page:
    """One tab, over its DevTools socket: calls wait for their answers; events and
    console messages are kept as they come."""

    def __init__(self, browser_address):
        port = re.match(r"ws://127\.0\.0\.1:(\d+)/", browser_address).group(1)
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10))
        page = next(target for target in targets if target["type"] == "page")
        self.socket = websocket.create_connection(page["webSocketDebuggerUrl"], suppress_origin=True, timeout=60)
        self.ids = itertools.count(1)
        self.answers = {}
        self.events = []
        self.console = []
        self.lock = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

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
                if "id" in message:
                    self.answers[message["id"]] = message
                else:
                    self.events.append(message)
                    self._keep_console(message)
                self.lock.notify_all()

    def _keep_console(self, message):
        method, params = message["method"], message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append(("exception", details.get("exception", {}).get("description", details["text"])))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            self.console.append((entry["level"], entry["text"] + " " + entry.get("url", "")))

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
        if "error" in answer:
            raise RuntimeError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]["text"]))
        return result["result"].get("value")

    def errors(self):
        """What the console showed as errors, exceptions included."""
        with self.lock:
            return [text for level, text in self.console if level in ("error", "exception", "assert")]

    # The screen --------------------------------------------------------------

    def emulate(self, width, height, scale=1, mobile=False):
        """The viewport, in CSS pixels, and its device pixel ratio; a phone's
        touch screen and user agent where `mobile`."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        self.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5 if mobile else 1)
        self.call("Emulation.setUserAgentOverride", userAgent=MOBILE_AGENT if mobile else "")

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

    def _load(self, method, **params):
        with self.lock:
            since = len(self.events)
        self.call(method, **params)
        self.wait_for_event("Page.loadEventFired", since)

    def navigate(self, url):
        """Opens the page and waits until it has loaded."""
        self._load("Page.navigate", url=url)

    def reload(self):
        self._load("Page.reload", ignoreCache=False)

    def screenshot(self):
        """The viewport as an image, in device pixels."""
        data = self.call("Page.captureScreenshot", format="png")["data"]
        return Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")

    # Input, at CSS pixels --------------------------------------------------

    def point_at(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def click(self, x, y):
        self.point_at(x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def _press(self, key, code, virtual, text="", modifiers=0):
        down = dict(type="keyDown", key=key, code=code, windowsVirtualKeyCode=virtual,
                    nativeVirtualKeyCode=virtual, modifiers=modifiers)
        if text and not modifiers & ~MODIFIERS["shift"]:
            down.update(text=text, unmodifiedText=text)
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=virtual,
                  nativeVirtualKeyCode=virtual, modifiers=modifiers)

    def type(self, text, delay=0.04):
        """Each letter as a key of the Russian keyboard, or of the Latin one."""
        for letter in text:
            if letter in RUSSIAN_KEYS:
                code, virtual = RUSSIAN_KEYS[letter]
            elif letter.isascii() and letter.isalpha():
                code, virtual = "Key" + letter.upper(), ord(letter.upper())
            elif letter == " ":
                code, virtual = "Space", 32
            else:
                raise ValueError("no key for %r" % letter)
            self._press(letter, code, virtual, letter)
            time.sleep(delay)

    def key(self, name):
        """A key by xdotool's name, with modifiers as in "ctrl+a"."""
        *held, last = name.split("+")
        modifiers = sum(MODIFIERS[modifier] for modifier in held)
        if last in NAMED_KEYS:
            self._press(*NAMED_KEYS[last], modifiers=modifiers)
        else:
            self._press(last, "Key" + last.upper(), ord(last.upper()), last, modifiers)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
