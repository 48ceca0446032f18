"""Start-up benchmark of the web build: the game's page and the same page with the
least Qt window (bench/reference.cpp, built as the game is) in its place, in turn,
in headless Chromium on 127.0.0.1. A cold start is a browser with a new profile,
nothing cached; a warm one is the same page opened again in that browser. Prints
the medians of the time from navigation to the first frame that shows the
window's blue, the game's ratios, and the bytes a server sends gzipped.
Needs scripts/web.sh first.
Usage: /usr/bin/python3 bench/web.py [RUNS]"""
import base64
import gzip
import io
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "window", "desktop"))
import harness  # noqa: E402

BUILD = os.path.join(here, "..", "build-web")
# A patch of both windows' client areas, wherever each centres itself.
PATCH = {"x": 330, "y": 250, "width": 40, "height": 40, "scale": 1}


def reference_site(work):
    """The game's page with the reference program in the game's place."""
    site = os.path.join(work, "reference")
    # Built as the game is, but only for this benchmark; emcc's optimiser needs
    # Debian's node modules, as in scripts/web.sh.
    subprocess.run(["cmake", "--build", BUILD, "--target", "zorivek_reference"], check=True,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, NODE_PATH="/usr/share/nodejs"))
    shutil.copytree(os.path.join(BUILD, "site"), site)
    for suffix in (".js", ".wasm"):
        shutil.copy(os.path.join(BUILD, "bench", "zorivek_reference" + suffix), os.path.join(site, "zorivek" + suffix))
    return site


def blue_shown(page):
    try:
        data = page.call("Page.captureScreenshot", format="png", clip=PATCH)["data"]
    except RuntimeError:
        return False  # between the old page and the new
    patch = Image.open(io.BytesIO(base64.b64decode(data))).convert("RGB")
    return any(pixel == harness.BLUE for pixel in patch.getdata())


def first_frame(desktop):
    """Seconds from navigation to the first frame with the window's blue."""
    page = desktop.page
    page.navigate("about:blank")
    start = time.monotonic()
    page.call("Page.navigate", url=desktop.url)
    while not blue_shown(page):
        if time.monotonic() - start > 60:
            harness.fail("no blue within a minute")
    return time.monotonic() - start


def transferred(site):
    return sum(len(gzip.compress(open(os.path.join(folder, name), "rb").read(), 9))
               for folder, _, names in os.walk(site) for name in names if not folder.endswith("licences"))


def main(runs):
    work = tempfile.mkdtemp(prefix="zorivek-bench-")
    try:
        sites = {"game": os.path.join(BUILD, "site"), "reference": reference_site(work)}
        cold = {name: [] for name in sites}
        warm = {name: [] for name in sites}
        for _ in range(runs):
            for name, site in sites.items():
                with harness.Desktop(site, "browser") as desktop:
                    cold[name].append(first_frame(desktop))
                    warm[name].append(first_frame(desktop))
        for label, times in (("cold", cold), ("warm", warm)):
            game, reference = statistics.median(times["game"]), statistics.median(times["reference"])
            print("%s browser: game %.0f ms, least window %.0f ms, ratio %.2f"
                  % (label, 1000 * game, 1000 * reference, game / reference))
        for name, site in sites.items():
            print("%s: %.1f MB sent gzipped" % (name, transferred(site) / 1e6))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 11)
