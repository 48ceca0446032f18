"""The browsers that the harness plays the web build in, on pages served from
127.0.0.1 alone: Debian's Chromium over the DevTools protocol and Debian's
Firefox ESR over WebDriver BiDi, each headless or on the test's X display, with
one page interface: navigation, scripts, screenshots, keys, pointer and touch,
a phone's viewport, and what the console and the page's Content-Security-Policy
report."""
import base64
import contextlib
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
_WATCH_POLICY = """(report) => document.addEventListener("securitypolicyviolation", (event) => report(
    "Content-Security-Policy (" + event.disposition + "): " + event.effectiveDirective + " blocked "
    + (event.blockedURI || "?") + " at " + event.sourceFile + ":" + event.lineNumber), true)"""


def chromium_command(work, root, headless=True, accessibility=False):
    """Chromium's command line and what its environment adds: a profile of its
    own in `work`, nothing fetched from the network in the background, no
    Translate bubble, and no sandbox only where it runs as root, where Chromium
    would not start with one. With `accessibility`, it gives its tree to a
    screen reader on the session's accessibility bus."""
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        raise RuntimeError("no chromium on PATH")
    profile = os.path.join(work, "chromium")
    os.makedirs(os.path.join(profile, "Default"))
    with open(os.path.join(profile, "Default", "Preferences"), "w") as preferences:
        json.dump({"translate": {"enabled": False}}, preferences)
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
        "--remote-debugging-port=0", "--window-size=1024,768"] + (["--no-sandbox"] if root else []) \
        + (["--force-renderer-accessibility"] if accessibility else []) + ["about:blank"]
    return command, {"ACCESSIBILITY_ENABLED": "1"} if accessibility else {}


def devtools_address(log_text):
    found = re.search(r"DevTools listening on (ws://127\.0\.0\.1:\d+/\S+)", log_text)
    return found.group(1) if found else None


# The profile's preferences: no first-run or what's-new pages, no updates,
# telemetry, studies or crash reports, and nothing that reaches for the network by
# itself (the machine has only 127.0.0.1), on top of what Firefox already sets when
# it is driven remotely.
FIREFOX_PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    # The window counts as focused, headless or not: a focused button takes its
    # Space and Return keys without the window manager's say.
    "focusmanager.testmode": True,
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "trailhead.firstrun.didSeeAboutWelcome": True,
    "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "browser.warnOnQuit": False,
    "app.update.auto": False,
    "app.update.disabledForTesting": True,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "extensions.pocket.enabled": False,
    "browser.search.update": False,
    "browser.region.update.enabled": False,
    "browser.region.network.url": "",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.usage.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.server": "",
    "toolkit.telemetry.newProfilePing.enabled": False,
    "toolkit.telemetry.shutdownPingSender.enabled": False,
    "toolkit.telemetry.firstShutdownPing.enabled": False,
    "toolkit.telemetry.updatePing.enabled": False,
    "toolkit.telemetry.bhrPing.enabled": False,
    "browser.crashReports.unsubmittedCheck.autoSubmit2": False,
    "app.normandy.enabled": False,
    "app.normandy.api_url": "",
    "app.shield.optoutstudies.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "nimbus.rollouts.enabled": False,
    # Heard only with MOZ_DISABLE_NONLOCAL_CONNECTIONS, as in Firefox's own tests.
    "services.settings.server": "data:,#remote-settings-dummy/v1",
    "security.remote_settings.crlite_filters.enabled": False,
    "security.remote_settings.intermediates.enabled": False,
    "security.OCSP.enabled": 0,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "captivedetect.canonicalURL": "",
    "network.trr.mode": 5,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.predictor.enabled": False,
    "network.http.speculative-parallel-limit": 0,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "browser.safebrowsing.provider.mozilla.updateURL": "",
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.safebrowsing.provider.google.updateURL": "",
    "geo.enabled": False,
    "geo.provider.network.url": "",
    "media.gmp-manager.url": "",
    "media.gmp-provider.enabled": False,
    "media.gmp-gmpopenh264.enabled": False,
    "dom.push.connection.enabled": False,
    "dom.push.serverURL": "",
    "identity.fxaccounts.enabled": False,
    "browser.topsites.contile.enabled": False,
    "browser.newtabpage.activity-stream.feeds.system.topstories": False,
    "browser.newtabpage.activity-stream.feeds.section.topstories": False,
    "browser.newtabpage.activity-stream.feeds.telemetry": False,
    "browser.newtabpage.activity-stream.telemetry": False,
    "browser.discovery.enabled": False,
    "browser.uitour.enabled": False,
    "browser.ml.enable": False,
    # A page in Russian would otherwise be offered a translation, which a screen
    # reader speaks.
    "browser.translations.enable": False,
    "browser.translations.automaticallyPopup": False,
    # A test's page is closed with the browser: no dialog asks first.
    "dom.disable_beforeunload": True,
    # The desktop's portals (file chooser, settings) start services of their own
    # on the test's session bus.
    "widget.use-xdg-desktop-portal.file-picker": 0,
    "widget.use-xdg-desktop-portal.mime-handler": 0,
    "widget.use-xdg-desktop-portal.settings": 0,
    "widget.use-xdg-desktop-portal.location": 0,
    "widget.use-xdg-desktop-portal.open-uri": 0,
    # Lets the test reach the browser's own window, where a phone's touch screen
    # is set up as Firefox's responsive design mode does it.
    "remote.experimental.enabled": True,
}


def firefox_command(work, root, headless=True, accessibility=False):
    """Firefox's command line and what its environment adds: a profile of its own
    in `work` with the preferences above, WebDriver BiDi on a free port of
    127.0.0.1 (its address is in the log: firefox_address). With
    `accessibility`, it gives its tree to a screen reader on the session's
    accessibility bus. Firefox starts as root as it does for anyone."""
    del root
    firefox = shutil.which("firefox-esr") or shutil.which("firefox")
    if not firefox:
        raise RuntimeError("no firefox-esr on PATH")
    profile = os.path.join(work, "firefox")
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as preferences:
        for name, value in FIREFOX_PREFERENCES.items():
            preferences.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    command = [firefox] + (["--headless"] if headless else []) + [
        "--no-remote", "--profile", profile, "--remote-debugging-port=0", "--remote-allow-system-access",
        "about:blank"]
    # Refuses any connection beyond this machine, as Firefox's own tests do.
    env = {"MOZ_CRASHREPORTER_DISABLE": "1", "MOZ_DISABLE_NONLOCAL_CONNECTIONS": "1"}
    if accessibility:
        env["GNOME_ACCESSIBILITY"] = "1"
    return command, env


def firefox_address(log_text):
    found = re.search(r"WebDriver BiDi listening on (ws://127\.0\.0\.1:\d+)", log_text)
    return found.group(1) + "/session" if found else None


class _Socket:
    """A protocol of numbered commands and their answers over a websocket: calls
    wait for their answers; events are kept as they come, in order."""

    def __init__(self, address):
        self.socket = websocket.create_connection(address, suppress_origin=True, timeout=60)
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

    def type(self, text, delay=0.04):
        """Each letter as a key of its own."""
        for letter in text:
            self._type_letter(letter)
            time.sleep(delay)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass


class ChromiumPage(_Socket):
    """Chromium's one tab, over its DevTools socket."""

    drivable = True

    def __init__(self, browser_address):
        port = re.match(r"ws://127\.0\.0\.1:(\d+)/", browser_address).group(1)
        targets = json.load(urllib.request.urlopen("http://127.0.0.1:%s/json/list" % port, timeout=10))
        page = next(target for target in targets if target["type"] == "page")
        super().__init__(page["webSocketDebuggerUrl"])
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")
        self.call("Runtime.addBinding", name="zorivekPolicyViolated")
        self.call("Page.addScriptToEvaluateOnNewDocument",
                  source="(%s)(globalThis.zorivekPolicyViolated)" % _WATCH_POLICY)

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

    def key(self, name):
        """A key by xdotool's name, with modifiers as in "ctrl+a"."""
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


def _from_remote(value):
    """A value as WebDriver BiDi serializes it, as JSON would give it: with no
    undefined members, and objects that JSON cannot give (nodes, functions,
    windows) empty."""
    kind, content = value["type"], value.get("value")
    if kind == "number" and isinstance(content, str):
        return float(content)
    if kind in ("string", "number", "boolean", "date"):
        return content
    if kind == "bigint":
        return int(content)
    if kind in ("array", "set"):
        return [_from_remote(item) for item in content or []]
    if kind in ("object", "map"):
        return {key if isinstance(key, str) else _from_remote(key): _from_remote(item)
                for key, item in content or [] if item["type"] != "undefined"}
    return None if kind in ("undefined", "null") else {}


class FirefoxPage(_Socket):
    """Firefox's one tab, over a WebDriver BiDi session."""

    def __init__(self, address):
        super().__init__(address)
        self.version = self.call("session.new", capabilities={})["capabilities"].get("browserVersion", "?")
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("session.subscribe", events=["log.entryAdded", "script.message"])
        self.call("script.addPreloadScript", functionDeclaration=_WATCH_POLICY,
                  arguments=[{"type": "channel", "value": {"channel": "policy"}}])
        self.device_size = None
        # Its own window, where this Firefox lets a script reach it (153 does, 140
        # does not): the tab's focus, without which a focused button takes no key,
        # and a phone's touch screen and viewport need it.
        self.chrome = self._browser_window()
        self.drivable = self.chrome is not None
        self.drivable_not = "Firefox %s lets no script reach its own window, whose focus a focused button's keys " \
            "need (Debian 12's security updates bring one that does)" % self.version
        # The tab has the keys as a person's browser window has them; until then
        # no focused button is pressed by its Space or Return key.
        self.call("browsingContext.activate", context=self.context)
        if self.chrome:
            self._in_window("window.focus(); gBrowser.selectedBrowser.focus()")

    @staticmethod
    def _error(answer):
        return "%s: %s" % (answer["error"], answer.get("message")) if answer.get("type") == "error" else None

    def _keep_console(self, method, params):
        if method == "log.entryAdded":
            where = ""
            frames = (params.get("stackTrace") or {}).get("callFrames")
            if frames:
                where = " %s:%s" % (frames[0]["url"], frames[0]["lineNumber"] + 1)
            self.console.append((params.get("level"), (params.get("text") or "") + where))
        elif method == "script.message" and params["channel"] == "policy":
            self.console.append(("policy", _from_remote(params["data"])))

    def _script(self, expression, context=None):
        result = self.call("script.evaluate", expression=expression, awaitPromise=True, resultOwnership="none",
                           target={"context": context or self.context})
        if result["type"] == "exception":
            raise RuntimeError("%s: %s" % (expression, result["exceptionDetails"]["text"]))
        return _from_remote(result["result"])

    def evaluate(self, expression):
        return self._script(expression)

    # The screen --------------------------------------------------------------

    def _browser_window(self, seconds=5):
        """The browser's own window, once a new profile's first start has made
        it; None where this Firefox shows scripts no window of its own."""
        deadline = time.monotonic() + seconds
        while True:
            windows = self.call("browsingContext.getTree", **{"moz:scope": "chrome"})["contexts"]
            found = [w for w in windows if w.get("url", "").endswith("/browser.xhtml")]
            if found:
                return found[0]["context"]
            if time.monotonic() > deadline:
                return None
            time.sleep(0.1)

    def _in_window(self, expression):
        """Runs a script in the browser's own window, with the tab's browsing
        context as `tab`; the window still sets up its tabs for a while after a
        first start."""
        return self._script("(async () => { for (let wait = 0; typeof gBrowser === 'undefined' && wait < 600; wait++)"
                            " await new Promise((done) => setTimeout(done, 50));"
                            " const tab = gBrowser.selectedBrowser.browsingContext; %s })()" % expression,
                            self.chrome)

    def emulate(self, width, height, scale=1, mobile=False):
        """The viewport, in CSS pixels, and its device pixel ratio; where
        `mobile`, a phone's touch screen, its meta viewport and user agent, as
        Firefox's responsive design mode gives them, from the next page loaded
        on."""
        # The viewport cannot change while the tab is in responsive design mode.
        if self.chrome:
            self._in_window("tab.inRDMPane = false; tab.touchEventsOverride = 'none'; "
                            "tab.setRDMPaneMaxTouchPoints(0)")
        self.call("browsingContext.setViewport", context=self.context, viewport={"width": width, "height": height},
                  devicePixelRatio=scale)
        if mobile and self.chrome:
            self._in_window("tab.inRDMPane = true; tab.touchEventsOverride = 'enabled'; "
                            "tab.setRDMPaneMaxTouchPoints(5)")
        with contextlib.suppress(RuntimeError):  # Firefox 140 has no such command
            self.call("emulation.setUserAgentOverride", contexts=[self.context],
                      userAgent=FIREFOX_MOBILE_AGENT if mobile else None)
        self.device_size = (round(width * scale), round(height * scale))

    def navigate(self, url):
        """Opens the page and waits until it has loaded."""
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="complete")

    def screenshot(self):
        """The viewport as an image, in device pixels: where a phone's page is
        zoomed out, Firefox draws it at its own size, and the image is brought
        down to the screen's."""
        data = self.call("browsingContext.captureScreenshot", context=self.context, origin="viewport")["data"]
        image = Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
        if self.device_size and image.size != self.device_size:
            image = image.resize(self.device_size, Image.LANCZOS)
        return image

    # Input, at CSS pixels --------------------------------------------------

    def _act(self, kind, source, actions, **parameters):
        sequence = {"type": kind, "id": source, "actions": actions}
        if parameters:
            sequence["parameters"] = parameters
        self.call("input.performActions", context=self.context, actions=[sequence])

    def point_at(self, x, y):
        self._act("pointer", "mouse", [{"type": "pointerMove", "x": x, "y": y}], pointerType="mouse")

    def click(self, x, y):
        self._act("pointer", "mouse", [{"type": "pointerMove", "x": x, "y": y},
                                       {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}],
                  pointerType="mouse")

    def tap(self, x, y):
        self._act("pointer", "finger", [{"type": "pointerMove", "x": x, "y": y},
                                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}],
                  pointerType="touch")

    def _keys(self, values):
        """Presses the keys in order and lets them go in reverse."""
        self._act("key", "keyboard", [{"type": "keyDown", "value": value} for value in values]
                  + [{"type": "keyUp", "value": value} for value in reversed(values)])

    def _type_letter(self, letter):
        """A letter as its own key: WebDriver needs no keyboard layout for it."""
        self._keys([letter])

    def key(self, name):
        """A key by xdotool's name, with modifiers as in "ctrl+a"."""
        *held, last = name.split("+")
        self._keys([WEBDRIVER_KEYS[modifier] for modifier in held] + [WEBDRIVER_KEYS.get(last, last)])

    def insert_text(self, text):
        """Text committed at once, with no key, as an on-screen keyboard or an
        input method commits it: to Firefox, a composition that ends as it
        starts, through the input method interface of its own tests."""
        committed = self._in_window(
            "const input = Cc['@mozilla.org/text-input-processor;1'].createInstance(Ci.nsITextInputProcessor); "
            "return input.beginInputTransaction(window, () => true) && input.commitCompositionWith(%s)"
            % json.dumps(text))
        if not committed:
            raise RuntimeError("Firefox took no text from its input method")

    def close(self):
        with self.lock:
            closed = None in self.answers
        if not closed:
            try:
                self.call("session.end", timeout=5)
            except RuntimeError:
                pass
        super().close()


# Each browser by the name a test gives it: its command line, where its log
# tells its address, and its page.
BROWSERS = {
    "chromium": (chromium_command, devtools_address, ChromiumPage),
    "firefox": (firefox_command, firefox_address, FirefoxPage),
}
