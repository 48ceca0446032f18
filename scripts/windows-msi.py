#!/usr/bin/python3
"""The Windows Installer package of the Windows build, made with msitools from its
staged folder: data/windows/zorivek.wxs with a component for each staged file,
written here from the folder so that no list is kept by hand (wixl-heat's keys
change from run to run). Two builds of the same folder give the same package.
Usage: scripts/windows-msi.py STAGE VERSION_QUAD ICON OUT_MSI"""
import calendar
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import uuid
from xml.sax.saxutils import quoteattr

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "windows", "zorivek.wxs")
# The zip's date, given to every file in the cabinet and to the summary.
DATE = "2026/12/18 00:00:00"
EPOCH = calendar.timegm(time.strptime(DATE, "%Y/%m/%d %H:%M:%S"))
CODEPAGE = 1251
# libmsi writes the tables' strings in WINDOWS_LANGUAGE's codepage and leaves those
# it cannot write empty; it reads the summary's dates in local time.
MSITOOLS_ENV = dict(os.environ, WINDOWS_LANGUAGE="ru", TZ="UTC")


def identifier(path):
    """A table key from a path in the folder: letters, digits, dots and underscores."""
    return re.sub(r"[^A-Za-z0-9_.]", "_", path)


def components(stage):
    """The staged files' components, in their folders under INSTALLDIR, as a fragment
    with the group "Files". The program is the source's own, with its shortcut."""
    lines, ids = [], []

    def folder(relative, depth):
        path = os.path.join(stage, relative)
        indent = "  " * depth
        for name in sorted(os.listdir(path)):
            inner = os.path.join(relative, name) if relative else name
            key = identifier(inner)
            if os.path.isdir(os.path.join(stage, inner)):
                lines.append("%s<Directory Id=%s Name=%s>" % (indent, quoteattr("Dir." + key), quoteattr(name)))
                folder(inner, depth + 1)
                lines.append("%s</Directory>" % indent)
            elif inner != "zorivek.exe":
                ids.append(key)
                lines.append('%s<Component Id=%s Guid="*" Win64="yes"><File Id=%s Source=%s KeyPath="yes"/></Component>'
                             % (indent, quoteattr(key), quoteattr(key), quoteattr("stage/" + inner)))
    folder("", 3)
    if len(set(ids)) != len(ids):
        sys.exit("two staged files take the same key")
    refs = ["      <ComponentRef Id=%s/>" % quoteattr(key) for key in ids]
    return "\n".join(['<?xml version="1.0" encoding="utf-8"?>',
                      '<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">', "  <Fragment>",
                      '    <DirectoryRef Id="INSTALLDIR">', *lines, "    </DirectoryRef>",
                      '    <ComponentGroup Id="Files">', *refs, "    </ComponentGroup>", "  </Fragment>", "</Wix>", ""])


def import_tables(msi, work, tables):
    """Replaces whole tables of the database, each given as rows in its .idt form."""
    paths = []
    for name, text in tables.items():
        paths += ["-i", os.path.join(work, name + ".idt")]
        with open(paths[-1], "wb") as idt:
            idt.write(text.encode("cp%d" % CODEPAGE))
    subprocess.run(["msibuild", msi, *paths], env=MSITOOLS_ENV, check=True)


def summary(rows, package_code):
    """The summary's rows with the dates and package code fixed. Its strings are
    then written in the database's codepage, as Windows reads them: libmsi wrote
    them in UTF-8."""
    rows = dict(rows, **{"7": "x64;1049", "9": "{%s}" % str(package_code).upper(), "12": DATE, "13": DATE})
    return ("PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n"
            + "".join("%s\t%s\r\n" % row for row in sorted(rows.items(), key=lambda row: int(row[0]))))


def build(stage, version, icon, out):
    with open(SOURCE, encoding="utf-8") as source:
        upgrade_code = uuid.UUID(re.search(r'UpgradeCode="([^"]+)"', source.read()).group(1))
    work = tempfile.mkdtemp(prefix="zorivek-msi-")
    try:
        # wixl finds files by paths relative to where it runs, and the cabinet keeps
        # their times.
        shutil.copytree(stage, os.path.join(work, "stage"))
        shutil.copy(icon, os.path.join(work, "zorivek.ico"))
        for folder, _, files in os.walk(work):
            for name in files:
                os.utime(os.path.join(folder, name), (EPOCH, EPOCH))
        with open(os.path.join(work, "files.wxs"), "w", encoding="utf-8") as fragment:
            fragment.write(components(os.path.join(work, "stage")))
        msi = os.path.join(work, "zorivek.msi")
        # Each version is a product of its own, as a major upgrade needs.
        product_code = uuid.uuid5(upgrade_code, version)
        subprocess.run(["wixl", "--arch", "x64", "-D", "ProductCode=%s" % product_code, "-D", "Version=" + version,
                        "-D", "Stage=stage", "-D", "Icon=zorivek.ico", "-o", msi, os.path.abspath(SOURCE), "files.wxs"],
                       cwd=work, env=MSITOOLS_ENV, check=True)
        exported = subprocess.run(["msiinfo", "export", msi, "_SummaryInformation"], env=MSITOOLS_ENV, check=True,
                                  capture_output=True).stdout.decode("utf-8")
        rows = dict(line.split("\t", 1) for line in exported.split("\r\n")[3:] if line)
        import_tables(msi, work, {"_ForceCodepage": "\r\n\r\n%d\t_ForceCodepage\r\n" % CODEPAGE,
                                  "_SummaryInformation": summary(rows, uuid.UUID(int=0))})
        # The package code names these very bytes: a package that differs gets
        # another.
        with open(msi, "rb") as built:
            package_code = uuid.uuid5(upgrade_code, hashlib.sha256(built.read()).hexdigest())
        import_tables(msi, work, {"_SummaryInformation": summary(rows, package_code)})
        shutil.move(msi, out)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    build(*sys.argv[1:])
