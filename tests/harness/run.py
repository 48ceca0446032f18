"""A run of a test: a folder of its own, an environment built from nothing, and
everything it starts, marked so that whatever is left at the end, the game's own
children included, is found and ended."""
import contextlib
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

from . import machine

# What a sanitized build needs to hear from the test's own caller; nothing else of
# the caller's environment reaches what a run starts.
PASSED_THROUGH = ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def wait_for(what, condition, seconds=20, step=0.05):
    """The condition's first true value, polled until the time runs out."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(step)


def retried(what):
    """Tells in the test's output of a step done again, and why."""
    sys.stderr.write("retried: %s\n" % what)


def die_with_parent():
    """Run in a child before it starts: should the test itself be killed, the
    kernel ends the child too."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def processes_marked(mark):
    """Pids of the processes whose environment holds the mark."""
    found = []
    needle = mark.encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                if needle in environ.read():
                    found.append(int(entry))
        except OSError:
            pass
    return found


def processes_in_session(session):
    """Pids of the live processes of a session."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rpartition(")")[2].split()
        except (OSError, ValueError):
            continue
        if fields[0] != "Z" and int(fields[3]) == session:
            found.append(int(entry))
    return found


def describe(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            return "%d %s" % (pid, cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip())
    except OSError:
        return str(pid)


def cpu_ticks(pid):
    """User and system time of a process so far, in clock ticks; 0 once it is gone."""
    with contextlib.suppress(OSError, IndexError, ValueError):
        fields = open("/proc/%d/stat" % pid).read().rpartition(")")[2].split()
        return int(fields[11]) + int(fields[12])
    return 0


def own_processes(command):
    """The command in a PID namespace of its own, whose /proc shows only what runs
    in it. Where the test is not root, a user namespace lets it make one, under
    the test's own user id: the buses refuse a client that calls itself root
    there. The propagation of "/" is left alone, for in a chroot "/" need not be
    a mount; unshare makes /proc private before it mounts the namespace's own
    over it. Ending unshare ends the command, and the kernel then ends all else
    in the namespace."""
    user = [] if os.geteuid() == 0 else ["--user", "--map-current-user"]
    return ["unshare", *user, "--pid", "--fork", "--kill-child", "--mount-proc", "--propagation", "unchanged",
            *command]


class Run:
    """A context: the run's folder with a home, a temporary folder and, where
    asked, a runtime folder of its own; its environment; what it starts. On the
    way out, by failure or not, everything it started ends and its folder goes.
    Whatever is given to `on_close` is closed first, last given first."""

    def __init__(self, runtime_dir=True):
        self.work = tempfile.mkdtemp(prefix="zorivek-")
        self.mark = "ZORIVEK_TEST_RUN=" + uuid.uuid4().hex
        self.started = []
        self.closers = []
        self.sessions = []
        self.env = {name: os.environ[name] for name in PASSED_THROUGH if name in os.environ}
        home = os.path.join(self.work, "home")
        os.mkdir(home)
        # What the helpers leave in the temporary folder when they are killed (Wine's
        # server folder, the browser's lock) goes with the run's folder.
        temporary = os.path.join(self.work, "tmp")
        os.mkdir(temporary)
        self.env.update(HOME=home, LANG="C.UTF-8", LC_ALL="C.UTF-8", TMPDIR=temporary)
        if runtime_dir:
            runtime = os.path.join(self.work, "runtime")
            os.mkdir(runtime, 0o700)
            self.env["XDG_RUNTIME_DIR"] = runtime
        name, value = self.mark.split("=")
        self.env[name] = value

    def __enter__(self):
        return self

    def __exit__(self, kind, value, traceback):
        if isinstance(value, Failure):
            self.dump()
        self.close()
        return False

    def spawn(self, command, env=None, log=None, new_session=False, **options):
        """Starts a helper that lives until the run ends. One started in a session
        of its own ends with all of that session, whatever it forked."""
        log_file = open(os.path.join(self.work, log or os.path.basename(command[0]) + ".log"), "wb")
        process = subprocess.Popen(command, env=env or self.env, stdin=options.pop("stdin", subprocess.DEVNULL),
                                   stdout=options.pop("stdout", log_file), stderr=log_file,
                                   preexec_fn=die_with_parent, start_new_session=new_session, **options)
        self.started.append(process)
        if new_session:
            self.sessions.append(process.pid)
        return process

    def on_close(self, closer):
        self.closers.append(closer)

    def log(self, name):
        path = os.path.join(self.work, name)
        return open(path, errors="replace").read() if os.path.exists(path) else ""

    def run(self, *command, env=None, check=True):
        """A short command in the run's environment; its standard output."""
        done = subprocess.run(command, env=env or self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        if check and done.returncode != 0:
            fail("%s failed: %s" % (" ".join(command), done.stderr.strip()))
        return done.stdout

    def processes(self):
        """Pids of what the run started and is still running: what carries its
        mark, and its sessions, whose processes may have written over their
        environment (Chromium's write their titles there)."""
        found = processes_marked(self.mark)
        for session in self.sessions:
            found += processes_in_session(session)
        return sorted(set(found))

    def dump(self):
        for name in sorted(os.listdir(self.work)):
            if name.endswith(".log"):
                text = self.log(name).strip()
                if text:
                    sys.stderr.write("--- %s\n%s\n" % (name, text[-4000:]))

    def close(self):
        """Ends everything the run started, and whatever those started in turn."""
        for closer in reversed(self.closers):
            with contextlib.suppress(Exception):
                closer()
        self.closers = []
        for session in self.sessions:
            with contextlib.suppress(OSError):
                os.killpg(session, signal.SIGKILL)
        # Again until none is left: a browser forks new processes until it is killed.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            marked = self.processes()
            if not marked:
                break
            for pid in marked:
                with contextlib.suppress(OSError):
                    os.kill(pid, signal.SIGKILL)
            time.sleep(0.02)
        for process in self.started:
            with contextlib.suppress(OSError):
                process.kill()
            with contextlib.suppress(Exception):
                process.wait(timeout=5)
        self._unmount_leftovers()
        shutil.rmtree(self.work, ignore_errors=True)

    def _unmount_leftovers(self):
        """Whatever a helper mounted in the run's folder (a FUSE folder of a
        document portal that the bus started after all) goes with the run."""
        inside = self.work + os.sep
        with open("/proc/self/mounts") as mounts:
            points = [line.split()[1].replace("\\040", " ") for line in mounts]
        for point in sorted((p for p in points if p.startswith(inside)), reverse=True):
            sys.stderr.write("unmounting what the run left mounted: %s\n" % point)
            subprocess.run(["fusermount", "-u", "-z", point], stdin=subprocess.DEVNULL, capture_output=True)
            if os.path.ismount(point):
                subprocess.run(["umount", "-l", point], stdin=subprocess.DEVNULL, capture_output=True)

    def wait_until_idle(self, what="what it was asked", quiet=0.3, seconds=15):
        """Waits until what the run started (the game, the X server, the
        compositor, the browser) has used no CPU for a while: `what` is carried out
        and on the screen."""
        def ticks():
            return sum(cpu_ticks(pid) for pid in self.processes())
        last, since = ticks(), time.monotonic()
        deadline = since + seconds
        while time.monotonic() < deadline:
            time.sleep(0.05)
            now = ticks()
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        fail("the game and its desktop were still busy after %d s: waited for %s" % (seconds, what))


class OnItsOwnRun:
    """A context with a run of its own (self.run), set up by start(): where that
    fails, and on the way out, the run ends whole."""

    def start(self):
        raise NotImplementedError

    def __enter__(self):
        try:
            self.start()
        except BaseException as failure:
            if isinstance(failure, Failure):
                self.run.dump()
            self.run.close()
            raise
        return self

    def __exit__(self, kind, value, traceback):
        return self.run.__exit__(kind, value, traceback)

    @property
    def work(self):
        return self.run.work

    @property
    def env(self):
        return self.run.env

    def log(self, name):
        return self.run.log(name)


def debian_release():
    with open("/etc/os-release") as release:
        found = dict(line.rstrip("\n").split("=", 1) for line in release if "=" in line)
    return found.get("VERSION_ID", "?").strip('"')


def summary(line):
    """Says what a test has played, on which release, and where the caller keeps a
    summary of the whole test command (ZORIVEK_SUMMARY names the file), adds it
    there."""
    line = "Debian %s: %s" % (debian_release(), line)
    print(line)
    path = os.environ.get("ZORIVEK_SUMMARY")
    if path:
        with open(path, "a", encoding="utf-8") as kept:
            kept.write(line + "\n")


def main(test):
    """Runs a test function with the arguments of its command line; prints its
    verdict and exits with it."""
    # A test runner's time-out ends the test by SIGTERM: clean up as on a failure.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit("FAIL: stopped by signal %d" % number))
    try:
        with machine.share():
            test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL: %s" % failure, file=sys.stderr)
        sys.exit(1)
