"""The game writes no file and leaves nothing running: trace a start, a wrong reply,
a right reply and the close, in a session with a bus of its own, or in one with no
bus and no runtime folder, as a root shell or a bare X session has.
Usage: python3 -m tests.desktop.no_writes_test ZORIVEK CLOSE_WINDOW bus|no-bus"""
import os
import re

from ..harness.desktop import Desktop
from ..harness.run import fail, main

TRACED = "open,openat,openat2,creat,truncate,ftruncate,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat"
WRITING = re.compile(r"O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|creat\(|truncate|rename|unlink|mkdir")
HARMLESS = re.compile(r'"/dev/(null|tty|shm/)| = -1 ')


def test(path, close_helper, setting):
    with_bus = setting == "bus"
    with Desktop(bus=with_bus, runtime_dir=with_bus, keys="снегвода") as desktop:
        trace = os.path.join(desktop.work, "trace")
        env = dict(desktop.env)
        # LeakSanitizer cannot run under ptrace; the other tests look for leaks.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        # Only the traced calls stop the game, so that it keeps its own pace.
        game = desktop.start_game(path, env, ["strace", "-f", "--seccomp-bpf", "-qq", "-e", "trace=" + TRACED,
                                              "-o", trace, path])
        if game.answer(5, "вода"):
            fail("a wrong reply removed button 5")
        if not game.answer_until_solved(5, "снег"):
            fail("button 5 is still there")
        game.close_window(close_helper)
        game.expect_exit(0)

        calls = open(trace).read().splitlines()
        if not calls:
            fail("nothing was traced")
        writes = [call for call in calls if WRITING.search(call) and not HARMLESS.search(call)]
        if writes:
            fail("the game changed files:\n" + "\n".join(writes))
    print("no-writes test passed %s a session bus: %d file calls traced, none writes"
          % ("with" if with_bus else "without", len(calls)))


if __name__ == "__main__":
    main(test)
