"""Wine on a run's X display, in a prefix made beforehand (scripts/windows.sh)."""
import subprocess

from .run import fail


class Wine:
    """Wine's server and services, started before the game so that the game's own
    processes are the game's alone."""

    def __init__(self, run, prefix):
        self.run_ = run
        run.env.update(WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env = run.env
        # The server returns once it takes clients; started alongside, wineboot could
        # start a server of its own, whose services the game would then start again.
        subprocess.run(["wineserver", "--persistent"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60, check=True)
        if self.wine("wineboot") != 0:
            fail("Wine did not start in " + prefix)

    def wine(self, *command):
        """A Windows command's exit status. Wine's services keep whatever output
        they are given open: they are given none."""
        return subprocess.run(["wine", *command], env=self.env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode

    def unix_path(self, windows_path):
        return self.run_.run("winepath", "-u", windows_path).strip()
