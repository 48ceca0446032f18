"""Debian's Chromium, over the DevTools protocol: headless, or on the run's X
display for a screen reader."""
import base64
import contextlib
import json
import os
import re
import shutil
import urllib.request

from .protocol import MOBILE_AGENT, MODIFIERS, NAMED_KEYS, PAPERS, RUSSIAN_KEYS, Socket, WATCH_POLICY, png

def _merged(base, more):
    """Nested settings, those of `more` over those of `base`."""
    merged = dict(base)
    for key, value in more.items():
        merged[key] = _merged(merged.get(key, {}), value) if isinstance(value, dict) else value
    return merged


def command(work, headless=True, accessibility=False, preferences=None):
    """Chromium's command line and what its environment adds: a profile of its
    own in `work`, nothing fetched from the network in the background, no
    Translate bubble, and no sandbox only where it runs as root, where Chromium
    would not start with one. With `accessibility`, it gives its tree to a
    screen reader on the session's accessibility bus. `preferences` go into the
    profile's, nested as Chromium keeps them ({"webkit": {"webprefs": {…}}})."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        raise RuntimeError("no chromium on PATH")
    profile = os.path.join(work, "chromium")
    os.makedirs(os.path.join(profile, "Default"))
    with open(os.path.join(profile, "Default", "Preferences"), "w") as out:
        json.dump(_merged({"translate": {"enabled": False}}, preferences or {}), out)
    # On a display, no bar above the page warns of the flags below: a screen reader
    # would read it.
    window = ["--headless=new"] if headless else ["--ozone-platform=x11", "--window-position=0,0", "--test-type"]
    command = [chromium] + window + [
        "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        "--no-first-run", "--no-default-browser-check", "--disable-background-networking",
        "--disable-component-update", "--disable-sync", "--disable-quic", "--disable-extensions",
        "--disable-client-side-phishing-detection", "--disable-domain-reliability", "--no-pings",
        "--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication",
        # No name is looked up: the pages are on 127.0.0.1, and there is no other network.
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
        "--password-store=basic", "--user-data-dir=" + profile, "--remote-debugging-address=127.0.0.1",
        "--remote-debugging-port=0", "--window-size=1024,768"] + (["--no-sandbox"] if os.geteuid() == 0 else []) \
        + (["--force-renderer-accessibility"] if accessibility else []) + ["about:blank"]
    return command, {"ACCESSIBILITY_ENABLED": "1"} if accessibility else {}


def address(log_text):
    found = re.search(r"DevTools listening on (ws://127\.0\.0\.1:\d+/\S+)", log_text)
    return found.group(1) if found else None


class ChromiumPage(Socket):
    """Chromium's one tab, over its DevTools socket."""

    def __init__(self, browser_address):
        port = re.match(r"ws://127\.0\.0\.1:(\d+)/", browser_address).group(1)
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10))
        page = next(target for target in targets if target["type"] == "page")
        super().__init__(page["webSocketDebuggerUrl"])
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        self.version = self.call("Browser.getVersion")["product"].partition("/")[2]
        self.call("Runtime.addBinding", name="zorivekPolicyViolated")
        self.call("Page.addScriptToEvaluateOnNewDocument",
                  source="(%s)(globalThis.zorivekPolicyViolated)" % WATCH_POLICY)

    @staticmethod
    def _error(answer):
        return answer["error"].get("message") if "error" in answer else None

    def _keep_console(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
            self.console.append((params.get("type"), text))
        elif method == "Runtime.exceptionThrown":
            details = params["exceptionDetails"]
            self.console.append(("exception", details.get("exception", {}).get("description", details["text"])))
        elif method == "Log.entryAdded":
            entry = params["entry"]
            self.console.append((entry["level"], entry["text"] + " " + entry.get("url", "")))
        elif method == "Runtime.bindingCalled" and params["name"] == "zorivekPolicyViolated":
            self.console.append(("policy", params["payload"]))

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]["text"]))
        return result["result"].get("value")

    def ax_tree(self):
        """The accessibility tree that a screen reader is given: its nodes, as
        the DevTools protocol gives them (role, name, description, value,
        properties, childIds, ignored)."""
        return self.call("Accessibility.getFullAXTree")["nodes"]

    # The screen --------------------------------------------------------------

    def emulate(self, width, height, scale=1, mobile=False):
        """The viewport, in CSS pixels, and its device pixel ratio; a phone's
        touch screen and user agent where `mobile`."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
                  mobile=mobile)
        self.call("Emulation.setTouchEmulationEnabled", enabled=mobile, maxTouchPoints=5 if mobile else 1)
        self.call("Emulation.setUserAgentOverride", userAgent=MOBILE_AGENT if mobile else "")

    def _load(self, method, event="Page.loadEventFired", **params):
        with self.lock:
            since = len(self.events)
        self.call(method, **params)
        self.wait_for_event(event, since)

    def navigate(self, url, loaded=True):
        """Opens the page and waits until it has loaded or, where not `loaded`,
        until its document is read, whatever it still fetches."""
        self._load("Page.navigate", "Page.loadEventFired" if loaded else "Page.domContentEventFired", url=url)

    def reload(self):
        self._load("Page.reload", ignoreCache=False)

    def screenshot(self):
        """The viewport as an image, in device pixels."""
        return png(self.call("Page.captureScreenshot", format="png")["data"])

    def print_pdf(self, paper="A4"):
        """The page as the browser's Print gives it on `paper` (PAPERS), with its
        own margins and background graphics ticked: the PDF's bytes."""
        width, height = PAPERS[paper]
        return base64.b64decode(self.call("Page.printToPDF", paperWidth=width / 2.54, paperHeight=height / 2.54,
                                          printBackground=True)["data"])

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

    def _type_letter(self, letter):
        """A letter as a key of the Russian keyboard, or of the Latin one."""
        if letter in RUSSIAN_KEYS:
            code, virtual = RUSSIAN_KEYS[letter]
        elif letter.isascii() and letter.isalpha():
            code, virtual = "Key" + letter.upper(), ord(letter.upper())
        elif letter == " ":
            code, virtual = "Space", 32
        else:
            raise ValueError("no key for %r" % letter)
        self._press(letter, code, virtual, letter)

    def _key(self, name):
        *held, last = name.split("+")
        modifiers = sum(MODIFIERS[modifier] for modifier in held)
        if last in NAMED_KEYS:
            self._press(*NAMED_KEYS[last], modifiers=modifiers)
        else:
            self._press(last, "Key" + last.upper(), ord(last.upper()), last, modifiers)

    def insert_text(self, text):
        """Text committed at once, with no key, as an on-screen keyboard or an
        input method commits it."""
        self.call("Input.insertText", text=text)

    # The network -----------------------------------------------------------

    def hold_requests(self, addresses):
        """From now on, requests for these addresses wait, as on a slow network,
        until release_requests."""
        with self.lock:
            self.held_since = len(self.events)
        self.call("Fetch.enable", patterns=[{"urlPattern": address, "requestStage": "Request"}
                                            for address in addresses])

    def release_requests(self):
        """Lets the held requests go on, and holds no more; how many there were."""
        with self.lock:
            paused = [e["params"]["requestId"] for e in self.events[self.held_since:]
                      if e["method"] == "Fetch.requestPaused"]
        self.call("Fetch.disable")
        for request in paused:
            with contextlib.suppress(RuntimeError):  # gone with Fetch.disable already
                self.call("Fetch.continueRequest", requestId=request)
        return len(paused)
