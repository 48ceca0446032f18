"""Writes the service worker of a staged page: its build, named after the version
and a digest of every file, and the list of the files that it keeps, each with
its own digest, escaped as a URL and as a script's string.
Usage: offline_files.py SITE TEMPLATE VERSION"""
import hashlib
import json
import os
import sys
import urllib.parse

WORKER = "service-worker.js"


def digests(site):
    """Every file of the page but the worker itself, by its path relative to the
    site, with its SHA-256 digest."""
    found = {}
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
            if path != WORKER:
                with open(os.path.join(folder, name), "rb") as data:
                    found[path] = hashlib.sha256(data.read()).hexdigest()
    return dict(sorted(found.items()))


def main(site, template, version):
    files = digests(site)
    build = hashlib.sha256("".join("%s  %s\n" % (digest, path) for path, digest in files.items())
                           .encode()).hexdigest()[:12]
    # The folder itself is the page a visit opens.
    kept = {"./": files["index.html"]}
    kept.update((urllib.parse.quote(path), digest) for path, digest in files.items())
    text = open(template, encoding="utf-8").read()
    text = text.replace("@BUILD@", json.dumps("%s-%s" % (version, build)))
    text = text.replace("@FILES@", json.dumps(kept, indent=2))
    with open(os.path.join(site, WORKER), "w", encoding="utf-8") as out:
        out.write(text)


if __name__ == "__main__":
    main(*sys.argv[1:])
