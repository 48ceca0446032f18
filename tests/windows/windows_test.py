"""The Windows build's own rows, under Wine: the version and icon that Explorer
shows, and the installer put in and taken out silently, as a school's
administrator deploys it. (The play-through is play_test.py's, under Wine.)
Usage: python3 -m tests.windows.windows_test ZORIVEK_EXE SETUP_EXE WINE_PREFIX CLOSE_WINDOW"""
import os

from ..harness.desktop import Desktop
from ..harness.run import fail, main, wait_for

VERSION_TEXTS = {"FileVersion": "1.00", "ProductVersion": "1.00", "ProductName": "Зоривек",
                 "FileDescription": "Зоривек: кроссворд по физике", "OriginalFilename": "zorivek.exe"}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorivek"


def check_version(exe):
    pefile = __import__("pefile")
    image = pefile.PE(exe)
    fixed = image.VS_FIXEDFILEINFO[0]

    def quad(high, low):
        return high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF
    versions = [quad(fixed.FileVersionMS, fixed.FileVersionLS), quad(fixed.ProductVersionMS, fixed.ProductVersionLS)]
    if versions != [(1, 0, 0, 0)] * 2:
        fail("file and product versions are %r, not 1.0.0.0" % versions)
    texts = {}
    for info in image.FileInfo[0]:
        for table in getattr(info, "StringTable", []):
            # Russian, in Unicode: what Explorer shows a Russian user.
            if table.LangID.decode().lower() != "041904b0":
                fail("the version texts are for %s" % table.LangID.decode())
            texts.update({key.decode(): value.decode() for key, value in table.entries.items()})
    wrong = {key: texts.get(key) for key, value in VERSION_TEXTS.items() if texts.get(key) != value}
    if wrong:
        fail("version texts differ: %r" % wrong)
    if image.OPTIONAL_HEADER.Subsystem != pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"]:
        fail("zorivek.exe is a console program")
    if not any(entry.id == pefile.RESOURCE_TYPE["RT_GROUP_ICON"] for entry in image.DIRECTORY_ENTRY_RESOURCE.entries):
        fail("zorivek.exe carries no icon")


def test(exe, setup, prefix, close_helper):
    check_version(exe)
    with Desktop(wine_prefix=prefix) as desktop:
        wine = desktop.wine
        folder = wine.unix_path("C:\\Program Files\\Зоривек")
        entry = wine.unix_path("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Зоривек.lnk")
        if wine.wine(setup, "/S") != 0:
            fail("the silent install failed")
        for path in (os.path.join(folder, "zorivek.exe"), os.path.join(folder, "platforms", "qwindows.dll"),
                     os.path.join(folder, "Qt-LGPL-3.0-only.txt"), os.path.join(folder, "uninstall.exe"),
                     os.path.join(folder, "fonts", "LiberationSansNarrow-Bold.ttf"), entry):
            if not os.path.exists(path):
                fail("the install left out " + path)
        if wine.wine("reg", "query", UNINSTALL_KEY, "/v", "DisplayName", "/reg:64") != 0:
            fail("no uninstall entry")

        game = desktop.start_game(os.path.join(folder, "zorivek.exe"))
        game.close_window(close_helper)
        game.expect_exit(0, seconds=20)

        # The uninstaller runs on from a copy of itself, as it does on Windows.
        if wine.wine(os.path.join(folder, "uninstall.exe"), "/S") != 0:
            fail("the silent uninstall failed")
        wait_for("the uninstall to remove the folder", lambda: not os.path.exists(folder), 30)
        if os.path.exists(entry):
            fail("the uninstall left the Start-menu entry")
        if wine.wine("reg", "query", UNINSTALL_KEY, "/reg:64") == 0:
            fail("the uninstall left its entry in the registry")
    print("version resource, icon, silent install, the installed game, silent uninstall")


if __name__ == "__main__":
    main(test)
