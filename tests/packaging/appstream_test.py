"""The launcher and the AppStream metainfo agree, as software centres read them:
the metainfo passes the pedantic validator, composes into a catalogue, names the
game in English with a Russian translation, and the launcher says the same with
one main category.
Usage: appstream_test.py DESKTOP-FILE METAINFO-FILE BUILD-FOLDER"""
import configparser
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# The main categories of freedesktop.org's desktop menus.
MAIN_CATEGORIES = {"AudioVideo", "Audio", "Video", "Development", "Education", "Game", "Graphics", "Network",
                   "Office", "Science", "Settings", "System", "Utility"}


# The game has no web site to name; AppStream 1.0 warns of any component without one.
ACCEPTED_WARNINGS = {"url-homepage-missing"}


def fail(message):
    sys.exit("FAIL: " + message)


def texts(root, tag):
    """A tag's texts by language, "" for the untranslated one."""
    return {element.get(LANG, ""): element.text for element in root.findall(tag)}


def main(desktop_file, metainfo_file, build):
    validated = subprocess.run(["appstreamcli", "validate", "--pedantic", "--no-net", metainfo_file],
                               capture_output=True, text=True)
    print(validated.stdout)
    findings = re.findall(r"^([EWIP]): \S+: (\S+)", validated.stdout, re.M)
    if not findings and validated.returncode != 0:
        fail("the validator failed: " + validated.stderr)
    serious = [tag for severity, tag in findings if severity in "EW" and tag not in ACCEPTED_WARNINGS]
    if serious:
        fail("the metainfo does not validate: %s" % serious)

    metainfo = ElementTree.parse(metainfo_file).getroot()
    launcher = configparser.ConfigParser(interpolation=None)
    launcher.optionxform = str
    launcher.read(desktop_file, encoding="utf-8")
    entry = launcher["Desktop Entry"]
    for tag, key in (("name", "Name"), ("summary", "Comment")):
        translations = texts(metainfo, tag)
        if set(translations) != {"", "ru"}:
            fail("the metainfo's %s has the languages %s, not English and Russian" % (tag, sorted(translations)))
        if (entry.get(key), entry.get(key + "[ru]")) != (translations[""], translations["ru"]):
            fail("the launcher's %s does not match the metainfo's %s" % (key, tag))
    main_categories = [c for c in entry["Categories"].split(";") if c in MAIN_CATEGORIES]
    if len(main_categories) != 1:
        fail("the launcher has the main categories %s" % main_categories)

    with tempfile.TemporaryDirectory() as work:
        root = os.path.join(work, "root")
        subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], env=dict(os.environ, DESTDIR=root),
                       check=True, capture_output=True)
        composed = subprocess.run(["appstreamcli", "compose", "--no-net", "--print-report=full",
                                   "--result-root=" + os.path.join(work, "out"), "--origin=zorivek", root],
                                  capture_output=True, text=True)
        print(composed.stdout + composed.stderr)
        catalogue = os.path.join(work, "out", "usr", "share", "swcatalog", "xml", "zorivek.xml.gz")
        if composed.returncode != 0 or not os.path.exists(catalogue):
            fail("the install tree does not compose into a catalogue")
        # The report names a validator's finding "asv-" and its own by their plain names.
        plain = re.sub(r"\x1b\[[0-9;]*m", "", composed.stdout)
        reported = [tag for tag in re.findall(r"^\s*[EW]: (?:asv-)?(\S+)", plain, re.M)
                    if tag not in ACCEPTED_WARNINGS]
        if reported:
            fail("composing reports: %s" % reported)
    print("launcher and metainfo agree, and compose into a catalogue")


main(*sys.argv[1:])
