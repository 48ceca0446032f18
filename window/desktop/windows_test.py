"""The Windows build under Wine: the version that Explorer shows, the portable game
played from outside on a private X server, and the installer put in and taken out
silently. Usage: windows_test.py PORTABLE_FOLDER MSI WINE_PREFIX CLOSE_WINDOW"""
import os
import shutil
import subprocess
import sys

import harness
from harness import BUTTON_FACE, BUTTONS, Desktop, fail, wait_for

VERSION = {"FileVersion": "1.00", "ProductVersion": "1.00", "ProductName": "Зоривек",
           "FileDescription": "Зоривек: кроссворд по физике", "OriginalFilename": "zorivek.exe"}


def check_version(exe):
    pefile = __import__("pefile")
    image = pefile.PE(exe)
    fixed = image.VS_FIXEDFILEINFO[0]
    numbers = [(fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16,
                fixed.FileVersionLS & 0xFFFF),
               (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF, fixed.ProductVersionLS >> 16,
                fixed.ProductVersionLS & 0xFFFF)]
    if numbers != [(1, 0, 0, 0)] * 2:
        fail("file and product versions are %r, not 1.0.0.0" % numbers)
    strings = {}
    for info in image.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            if table.LangID.decode().lower() != "041904b0":
                fail("the version texts are for %s, not Russian in Unicode" % table.LangID.decode())
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    wrong = {key: strings.get(key) for key, value in VERSION.items() if strings.get(key) != value}
    if wrong:
        fail("version texts differ: %r" % wrong)
    if image.OPTIONAL_HEADER.Subsystem != 2:  # IMAGE_SUBSYSTEM_WINDOWS_GUI
        fail("zorivek.exe is not a window program (subsystem %d)" % image.OPTIONAL_HEADER.Subsystem)
    if not any(entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"] for entry in image.DIRECTORY_ENTRY_RESOURCE.entries):
        fail("zorivek.exe carries no icon")


class Wine:
    """Wine on the test's X server, its server and services started beforehand so
    that the game's own processes are the game's alone."""

    def __init__(self, desktop, prefix):
        self.desktop = desktop
        self.env = dict(desktop.env, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        desktop.spawn(["wineserver", "-f", "-p"], env=self.env, log="wineserver.log")
        self.run("wineboot")

    def run(self, *command):
        # Wine's services keep whatever output they are given open: give them none.
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode

    def path(self, windows_path):
        return subprocess.run(["winepath", "-u", windows_path], env=self.env, capture_output=True,
                              text=True).stdout.strip()


def play(desktop, wine, exe, close_helper):
    desktop.game_class = "zorivek.exe"
    desktop.start_game(wine.env, ["wine", exe])
    shot = desktop.screenshot()
    faces = {entry: desktop.button_face(shot, entry) for entry in BUTTONS}
    if any(face != BUTTON_FACE for face in faces.values()):
        fail("button faces under Wine: %r" % faces)
    if desktop.pixel(shot, desktop.origin()[0] + 2, desktop.origin()[1] + 2) != harness.BLUE:
        fail("the window is not blue")
    if desktop.answer(5, "лёд"):
        fail("a wrong reply solved entry 5")
    if not desktop.answer_until_solved(5, "снег"):
        fail("the right reply did not solve entry 5")
    desktop.close_window(close_helper)
    desktop.expect_exit(0, seconds=20)


def test(portable, msi, prefix, close_helper):
    check_version(os.path.join(portable, "zorivek.exe"))
    with Desktop(None) as desktop:
        desktop.run("setxkbmap", "ru")
        wine = Wine(desktop, prefix)
        play(desktop, wine, os.path.join(portable, "zorivek.exe"), close_helper)

        # The installer, as an administrator deploys it.
        folder = wine.path("C:\\Program Files\\Зоривек")
        menu = wine.path("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Зоривек.lnk")
        if wine.run("msiexec", "/i", msi, "/qn") != 0:
            fail("the silent install failed")
        for path in (os.path.join(folder, "zorivek.exe"), os.path.join(folder, "platforms", "qwindows.dll"), menu):
            if not os.path.exists(path):
                fail("the install left out " + path)
        play(desktop, wine, os.path.join(folder, "zorivek.exe"), close_helper)
        if wine.run("msiexec", "/x", msi, "/qn") != 0:
            fail("the silent uninstall failed")
        left = [path for path in (folder, menu) if os.path.exists(path)]
        if left:
            fail("the uninstall left %r" % left)
    print("version resource, play under Wine, silent install and uninstall")


if __name__ == "__main__":
    harness.main(test)
