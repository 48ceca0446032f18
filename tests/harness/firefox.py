"""Debian's Firefox ESR, over WebDriver BiDi: headless, or on the run's X display
for a screen reader."""
import base64
import contextlib
import json
import os
import re
import shutil
import time

from PIL import Image

from .protocol import FIREFOX_MOBILE_AGENT, PAPERS, WATCH_POLICY, Socket, WebDriverKeys, png

# The profile's preferences: no first-run or what's-new pages, no updates,
# telemetry, studies or crash reports, and nothing that reaches for the network by
# itself (the machine has only 127.0.0.1), on top of what Firefox already sets when
# it is driven remotely.
PREFERENCES = {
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


def command(work, headless=True, accessibility=False, preferences=None):
    """Firefox's command line and what its environment adds: a profile of its own
    in `work` with the preferences above and `preferences` over them, WebDriver
    BiDi on a free port of 127.0.0.1 (its address is in the log: address). With
    `accessibility`, it gives its tree to a screen reader on the session's
    accessibility bus. Firefox starts as root as it does for anyone."""
    firefox = shutil.which("firefox-esr") or shutil.which("firefox")
    if not firefox:
        raise RuntimeError("no firefox-esr on PATH")
    profile = os.path.join(work, "firefox")
    os.makedirs(profile)
    with open(os.path.join(profile, "user.js"), "w") as out:
        for name, value in dict(PREFERENCES, **(preferences or {})).items():
            out.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    command = [firefox] + (["--headless"] if headless else []) + [
        "--no-remote", "--profile", profile, "--remote-debugging-port=0", "--remote-allow-system-access",
        "about:blank"]
    # Refuses any connection beyond this machine, as Firefox's own tests do.
    env = {"MOZ_CRASHREPORTER_DISABLE": "1", "MOZ_DISABLE_NONLOCAL_CONNECTIONS": "1"}
    if accessibility:
        env["GNOME_ACCESSIBILITY"] = "1"
    return command, env


def address(log_text):
    found = re.search(r"WebDriver BiDi listening on (ws://127\.0\.0\.1:\d+)", log_text)
    return found.group(1) + "/session" if found else None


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


class FirefoxPage(WebDriverKeys, Socket):
    """Firefox's one tab, over a WebDriver BiDi session."""

    def __init__(self, address):
        super().__init__(address)
        self.version = self.call("session.new", capabilities={})["capabilities"].get("browserVersion", "?")
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        self.call("session.subscribe", events=["log.entryAdded", "script.message", "network.beforeRequestSent"])
        self.call("script.addPreloadScript", functionDeclaration=WATCH_POLICY,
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
        # Once, on a loaded machine, Firefox 153 left a change of viewport
        # unanswered for a minute: it is asked again, three times at most.
        for attempt in range(3):
            try:
                self.call("browsingContext.setViewport", timeout=20, context=self.context,
                          viewport={"width": width, "height": height}, devicePixelRatio=scale)
                break
            except RuntimeError as failure:
                if attempt == 2 or not str(failure).startswith("no answer"):
                    raise
        if mobile and self.chrome:
            self._in_window("tab.inRDMPane = true; tab.touchEventsOverride = 'enabled'; "
                            "tab.setRDMPaneMaxTouchPoints(5)")
        with contextlib.suppress(RuntimeError):  # Firefox 140 has no such command
            self.call("emulation.setUserAgentOverride", contexts=[self.context],
                      userAgent=FIREFOX_MOBILE_AGENT if mobile else None)
        self.device_size = (round(width * scale), round(height * scale))

    def navigate(self, url, loaded=True):
        """Opens the page and waits until it has loaded or, where not `loaded`,
        until its document is read, whatever it still fetches."""
        self.call("browsingContext.navigate", context=self.context, url=url,
                  wait="complete" if loaded else "interactive")

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="complete")

    def screenshot(self):
        """The viewport as an image, in device pixels: where a phone's page is
        zoomed out, Firefox draws it at its own size, and the image is brought
        down to the screen's."""
        image = png(self.call("browsingContext.captureScreenshot", context=self.context, origin="viewport")["data"])
        if self.device_size and image.size != self.device_size:
            image = image.resize(self.device_size, Image.LANCZOS)
        return image

    def print_pdf(self, paper="A4"):
        """The page as the browser's Print gives it on `paper` (PAPERS), with its
        own margins, background graphics ticked and nothing shrunk to fit: the
        PDF's bytes."""
        width, height = PAPERS[paper]
        return base64.b64decode(self.call("browsingContext.print", context=self.context, background=True,
                                          page={"width": width, "height": height}, shrinkToFit=False)["data"])

    # Input, at CSS pixels --------------------------------------------------

    def _perform(self, sequence):
        self.call("input.performActions", context=self.context, actions=[sequence])

    def _act(self, kind, source, actions, **parameters):
        sequence = {"type": kind, "id": source, "actions": actions}
        if parameters:
            sequence["parameters"] = parameters
        self._perform(sequence)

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

    def hold_requests(self, addresses):
        """From now on, requests for these addresses wait, as on a slow network,
        until release_requests."""
        with self.lock:
            self.held_since = len(self.events)
        self.intercept = self.call("network.addIntercept", phases=["beforeRequestSent"], contexts=[self.context],
                                   urlPatterns=[{"type": "string", "pattern": address}
                                                for address in addresses])["intercept"]

    def release_requests(self):
        """Lets the held requests go on, and holds no more; how many there were."""
        self.call("network.removeIntercept", intercept=self.intercept)
        with self.lock:
            held = [e["params"]["request"]["request"] for e in self.events[self.held_since:]
                    if e["method"] == "network.beforeRequestSent" and e["params"].get("isBlocked")]
        for request in held:
            self.call("network.continueRequest", request=request)
        return len(held)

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
