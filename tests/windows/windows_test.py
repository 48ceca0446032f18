"""The Windows build's own rows, under Wine: the version and icon that Explorer
shows, and the installer and the Windows Installer package put in and taken out
silently, as a school's administrator deploys them. (The play-through is
play_test.py's, under Wine.)
Usage: python3 -m tests.windows.windows_test ZORIVEK_EXE SETUP_EXE MSI WINE_PREFIX CLOSE_WINDOW"""
import filecmp
import glob
import os
import shutil
import subprocess

from ..harness.desktop import Desktop
from ..harness.run import fail, main, wait_for

VERSION_TEXTS = {"FileVersion": "1.00", "ProductVersion": "1.00", "ProductName": "Зоривек",
                 "FileDescription": "Зоривек: кроссворд по физике", "OriginalFilename": "zorivek.exe"}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Zorivek"
UNINSTALL_ENTRY = {"Publisher": "Разработчики Зоривека", "InstallLocation": "C:\\Program Files\\Зоривек\\"}
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ICON = os.path.join(ROOT, "data", "windows", "zorivek.ico")
UNINSTALL = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall"
# Where Windows Installer keeps what it knows of a product installed for the machine.
PRODUCTS = r"HKEY_LOCAL_MACHINE\Software\Classes\Installer\Products"
# All that Windows Installer keeps of the products and their parts.
INSTALLER_KEYS = (UNINSTALL, r"HKEY_LOCAL_MACHINE\Software\Classes\Installer",
                  r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Installer")
# What a Windows has once it has run any package, which the prefix gets with the
# first: the folder of the packages it keeps, and its registry's empty folders.
INSTALLER_OWN = {os.path.join("windows", "Installer")} | {
    ("HKEY_LOCAL_MACHINE\\Software\\" + key, None) for key in (
        r"Classes\Installer", r"Classes\Installer\Features", r"Classes\Installer\Products",
        r"Classes\Installer\UpgradeCodes", r"Microsoft\Windows\CurrentVersion\Installer\UpgradeCodes",
        r"Microsoft\Windows\CurrentVersion\Installer\UserData",
        r"Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18",
        r"Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Components",
        r"Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18\Products")}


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


def build_package(stage, version, out):
    """The package of the staged folder, as scripts/windows.sh makes it, at a version."""
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "scripts", "windows-msi.py"), stage, version, ICON, out],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)


def traces(wine, drive, registry=(r"HKLM\Software", r"HKCU\Software")):
    """Everything in the prefix that a package could leave: each file and folder on
    its drive C:, and each key and value in the registry's software of the machine
    and of the user, or in the keys given."""
    found = set()
    for folder, folders, files in os.walk(drive):
        found.update(os.path.relpath(os.path.join(folder, name), drive) for name in folders + files)
    for root in registry:
        for key, values in wine.registry(root).items():
            found.add((key, None))
            found.update((key, name) for name in values)
    return found


def shortcuts(drive):
    """The Start-menu entries: the machine's, or the user's, where Wine puts those
    of a package for the machine (a FIXME of Wine's)."""
    menus = [os.path.join(drive, "ProgramData"), os.path.join(drive, "users", "*", "AppData", "Roaming")]
    return [path for menu in menus
            for path in glob.glob(os.path.join(menu, "Microsoft", "Windows", "Start Menu", "Programs", "Зоривек.lnk"))]


def installed(wine):
    """The uninstall entries of the game, by key."""
    return {key: values for key, values in wine.registry(UNINSTALL).items() if values.get("DisplayName") == "Зоривек"}


def check_installed(wine, drive, stage, version):
    """The package's files, its Start-menu entry with the icon, and one uninstall
    entry: this version's."""
    folder = os.path.join(drive, "Program Files", "Зоривек")
    for relative in sorted(os.path.relpath(os.path.join(where, name), stage)
                           for where, _, files in os.walk(stage) for name in files):
        copy = os.path.join(folder, relative)
        if not os.path.exists(copy) or not filecmp.cmp(os.path.join(stage, relative), copy, shallow=False):
            fail("%s is not installed as staged" % relative)
    found = list(installed(wine).values())
    if [values.get("DisplayVersion") for values in found] != [version]:
        fail("the uninstall entries are of versions %r, not of %s alone" %
             ([values.get("DisplayVersion") for values in found], version))
    wrong = {name: found[0].get(name) for name, value in UNINSTALL_ENTRY.items() if found[0].get(name) != value}
    if wrong:
        fail("the uninstall entry has %r" % wrong)
    # The uninstall entry's icon, which Windows Installer keeps for the product.
    icons = [values.get("ProductIcon", "") for values in wine.registry(PRODUCTS).values()
             if values.get("ProductName") == "Зоривек"]
    if len(icons) != 1:
        fail("Windows Installer knows %d products named Зоривек for the machine" % len(icons))
    if not icons[0]:
        fail("the product has no icon")
    icon = wine.unix_path(icons[0])
    if not os.path.exists(icon) or not filecmp.cmp(icon, ICON, shallow=False):
        fail("the product's icon %s is not the game's" % icons[0])
    entries = shortcuts(drive)
    if len(entries) != 1:
        fail("the Start menu holds %d entries named Зоривек" % len(entries))
    with open(entries[0], "rb") as shortcut:
        if icons[0].lower().encode("utf-16-le") not in shortcut.read().lower():
            fail("the Start-menu entry shows another icon than the product's")


def forget_earlier_runs(wine, drive):
    """Takes out what a run that failed on the way may have left in the prefix."""
    for key in installed(wine):
        wine.wine("msiexec", "/x", key.rpartition("\\")[2], "/qn")
    shutil.rmtree(os.path.join(drive, "Program Files", "Зоривек"), ignore_errors=True)
    for shortcut in shortcuts(drive):
        os.remove(shortcut)


def test_package(desktop, stage, msi, close_helper):
    """The package installed for the machine, played, repaired, replaced by a later
    version, kept from replacing that, and removed, each silently."""
    wine = desktop.wine
    drive = wine.unix_path("C:\\")
    again, newer = (os.path.join(desktop.work, name) for name in ("again.msi", "newer.msi"))
    # Staged again, as a second build stages: the same files, written later.
    restaged = os.path.join(desktop.work, "stage")
    shutil.copytree(stage, restaged, copy_function=shutil.copyfile)
    build_package(restaged, "1.0.0.0", again)
    shutil.rmtree(restaged)
    if not filecmp.cmp(msi, again, shallow=False):
        fail("two builds of the same folder gave two packages")
    # Windows Installer tells versions apart by their first three numbers.
    build_package(stage, "1.0.1.0", newer)
    clean = traces(wine, drive)

    def remove_a_file():
        os.remove(os.path.join(drive, "Program Files", "Зоривек", "platforms", "qwindows.dll"))

    def play():
        game = desktop.start_game(os.path.join(drive, "Program Files", "Зоривек", "zorivek.exe"))
        game.close_window(close_helper)
        game.expect_exit(0, seconds=20)

    # What is done, with msiexec's arguments, the code Windows ends it with, the
    # version installed then (None: nothing at all), and what is done before and
    # after it.
    steps = [
        ("install", ["/i", msi], 0, "1.0.0.0", None, play),
        # Wine's msiexec carries out /fa neither for a package nor for a product
        # code; these properties ask Windows Installer the same.
        ("repair", ["/i", msi, "REINSTALL=ALL", "REINSTALLMODE=a"], 0, "1.0.0.0", remove_a_file, None),
        ("upgrade", ["/i", newer], 0, "1.0.1.0", None, None),
        ("downgrade", ["/i", msi], 1603, "1.0.1.0", None, None),
        ("uninstall", ["/x", newer], 0, None, None, None),
    ]
    for what, arguments, code, version, before, after in steps:
        if before:
            before()
        kept = traces(wine, drive, INSTALLER_KEYS) if code else None
        log = os.path.join(desktop.work, "msiexec-%s.log" % what)
        status = wine.wine("msiexec", *arguments, "/qn", "/l*v", wine.windows_path(log))
        # Wine's msiexec ends with the Windows code modulo 256.
        if status != code % 256:
            fail("the %s ended with %d, not %d (Windows' %d)" % (what, status, code % 256, code))
        if version:
            check_installed(wine, drive, stage, version)
        else:
            left = traces(wine, drive) - clean - INSTALLER_OWN
            if left:
                fail("the uninstall left %s" % sorted(left, key=str)[:10])
        if kept is not None and traces(wine, drive, INSTALLER_KEYS) != kept:
            fail("the refused %s changed the prefix" % what)
        if after:
            after()


def test(exe, setup, msi, prefix, close_helper):
    check_version(exe)
    with Desktop(wine_prefix=prefix) as desktop:
        wine = desktop.wine
        forget_earlier_runs(wine, wine.unix_path("C:\\"))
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

        test_package(desktop, os.path.dirname(exe), msi, close_helper)
    print("version resource, icon, silent install, the installed game, silent uninstall; the package's silent "
          "install, the game it installed, repair, upgrade, refused downgrade and uninstall")


if __name__ == "__main__":
    main(test)
