"""Wine on a run's X display, in a prefix made beforehand (scripts/windows.sh)."""
import os
import re
import subprocess

from .run import fail


class Wine:
    """Wine's server and services, started before the game so that the game's own
    processes are the game's alone."""

    def __init__(self, run, prefix):
        self.run_ = run
        run.env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        # Debian 13's Wine 10 aborts ("free(): invalid pointer") in its server and
        # every client whenever TMPDIR is set: there Wine's server folder goes to /tmp.
        if self.release() >= 10:
            run.env.pop("TMPDIR", None)
        self.env = run.env
        # The server returns once it takes clients; started alongside, wineboot could
        # start a server of its own, whose services the game would then start again.
        subprocess.run(["wineserver", "--persistent"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        if self.wine("wineboot") != 0:
            fail("Wine did not start in " + prefix)
        # Stopped before the run kills what is left, the server writes the registry
        # out: the prefix's next run starts from what this one left, not from
        # whatever the server last saved on its way.
        run.on_close(self.stop)

    def stop(self):
        for how in ("--kill", "--wait"):
            subprocess.run(["wineserver", how], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)

    @staticmethod
    def release():
        """Wine's major version, from "wine-10.0 (Debian 10.0~repack-6)"."""
        version = subprocess.run(["wine", "--version"], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=60).stdout
        found = re.match(r"wine-(\d+)", version)
        if not found:
            fail("no Wine version in %r" % version)
        return int(found.group(1))

    def wine(self, *command):
        """A Windows command's exit status. Wine's services keep whatever output
        they are given open: they are given none."""
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode

    def unix_path(self, windows_path):
        return self.run_.run("winepath", "-u", windows_path).strip()

    def windows_path(self, unix_path):
        return self.run_.run("winepath", "-w", unix_path).strip()

    def registry(self, key):
        """A key of the registry's 64-bit view and every key under it, by name, each
        with its values as `reg export` writes them, strings unquoted; {} where
        there is no such key."""
        path = os.path.join(self.run_.work, "export.reg")
        if self.wine("reg", "export", key, self.windows_path(path), "/y", "/reg:64") != 0:
            return {}
        with open(path, encoding="utf-16") as exported:
            lines = exported.read().splitlines()
        os.remove(path)

        def unquoted(text):
            return re.sub(r"\\(.)", r"\1", text[1:-1])

        keys, values = {}, {}
        for line in lines:
            if line.startswith("[") and line.endswith("]"):
                values = keys.setdefault(line[1:-1], {})
            elif value := re.fullmatch(r'(@|"(?:[^"\\]|\\.)*")=("(?:[^"\\]|\\.)*"|.*)', line):
                name, data = value.groups()
                values["" if name == "@" else unquoted(name)] = unquoted(data) if data.startswith('"') else data
        return keys
