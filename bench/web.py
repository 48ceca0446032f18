"""Start-up benchmark of the web page: the game's page and a static page that shows
the same 90 controls with no script (the game's own page as it stands once built,
its scripts taken out, with the same style and faces), in turn, in headless
Chromium on 127.0.0.1. A cold start is a browser with a new profile, nothing
cached; a warm one is the same page opened again in that browser. Prints the
medians of the time from navigation to the first frame with content, as the
browser itself times it, with the game's ratios; checks that the game's first
frame that shows the window already shows its grid and letters; and prints the
bytes a server sends gzipped.
Needs scripts/web.sh first. Run from the project's root, as the tests are:
Usage: /usr/bin/python3 -B -m bench.web [RUNS]"""
import gzip
import os
import shutil
import statistics
import sys
import tempfile
import time

from tests.harness.browsers import Browser
from tests.harness.game import PageGame
from tests.harness.pixels import BUTTON_FACE, blue_box, darkest
from tests.harness.run import fail, wait_for

SITE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build-web", "site")
BROWSER = "chromium"
# What the page loads before its first frame; the service worker fetches the rest
# afterwards.
FIRST_VISIT = ("index.html", "zorivek.css", "zorivek.js", "zorivek.wasm", "cells.woff2", "digits.woff2")


def static_site(work):
    """The game's page as it stands once built, without its scripts."""
    with Browser(BROWSER, SITE) as browser:
        browser.open_game()
        page = browser.page.evaluate("""(() => {
          const page = document.documentElement.cloneNode(true);
          page.querySelectorAll('script, dialog, link[rel=manifest]').forEach((e) => e.remove());
          return '<!doctype html>\\n' + page.outerHTML;
        })()""")
    site = os.path.join(work, "static")
    shutil.copytree(SITE, site, ignore=shutil.ignore_patterns("service-worker.js", "zorivek.js", "zorivek.wasm"))
    with open(os.path.join(site, "index.html"), "w") as out:
        out.write(page)
    return site


def first_contentful_paint(page):
    return page.evaluate("""new Promise((done) => {
      const seen = () => performance.getEntriesByName('first-contentful-paint')[0];
      if (seen()) return done(seen().startTime);
      new PerformanceObserver(() => seen() && done(seen().startTime)).observe({type: 'paint', buffered: true});
    })""") / 1000


def start(browser, check_grid):
    """Seconds from navigation to the first frame with content; with
    `check_grid`, also that the first screenshot that shows the window shows
    its letters."""
    page = browser.page
    page.navigate("about:blank")
    page.call("Page.navigate", url=browser.server.url)
    if check_grid:
        while True:
            try:
                shot = page.screenshot()
            except RuntimeError:
                continue  # between the old page and the new
            box = blue_box(shot)
            if box:
                break
        game = PageGame(browser.run, page, browser.server)
        game.found_at = box[:2]
        if darkest(game.cell_inside(shot, 0, 4)) >= 60 or game.button_face(shot, 1) != BUTTON_FACE:
            fail("the first frame that shows the window shows no grid")
    wait_for("the page to load", lambda: page.evaluate("document.readyState") == "complete", 60)
    return first_contentful_paint(page)


# What a server compresses; faces and pictures come compressed already.
COMPRESSED = (".html", ".css", ".js", ".wasm", ".svg", ".webmanifest", ".txt")


def sent(site, names=None):
    """Bytes as a server that compresses with gzip sends them."""
    total = 0
    for folder, _, files in os.walk(site):
        for name in files:
            path = os.path.join(folder, name)
            if names is None or os.path.relpath(path, site) in names:
                data = open(path, "rb").read()
                total += len(gzip.compress(data, 6)) if name.endswith(COMPRESSED) else len(data)
    return total


def main(runs):
    work = tempfile.mkdtemp(prefix="zorivek-bench-")
    try:
        sites = {"game": SITE, "static": static_site(work)}
        cold = {name: [] for name in sites}
        warm = {name: [] for name in sites}
        for _ in range(runs):
            for name, site in sites.items():
                with Browser(BROWSER, site) as browser:
                    cold[name].append(start(browser, name == "game"))
                    time.sleep(0.5)
                    warm[name].append(start(browser, False))
        print("runs of each: %d" % runs)
        for label, times in (("cold", cold), ("warm", warm)):
            game, static = statistics.median(times["game"]), statistics.median(times["static"])
            print("%s browser, navigation to first frame: game %.0f ms, static page %.0f ms, ratio %.2f"
                  % (label, 1000 * game, 1000 * static, game / static))
        print("the game's first frame showed its grid in each of %d cold starts" % runs)
        print("sent gzipped: %.1f KB before the first frame, %.1f KB with all that the service worker keeps"
              % (sent(SITE, FIRST_VISIT) / 1000, sent(SITE) / 1000))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 11)
