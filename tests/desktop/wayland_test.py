"""The game on GNOME's Wayland compositor, nested in the X server. Offered both
Wayland and XWayland, as a GNOME session offers them, it takes XWayland: there its
window is centred, frame and all, and a click on the window that the dialog blocks
leaves the keys with the dialog. Offered Wayland alone, it runs natively, found by
its pixels. Either way it starts, asks a clue, turns down a wrong reply and takes
a right one typed from outside.
Usage: python3 -m tests.desktop.wayland_test ZORIVEK CLOSE_WINDOW offered|native"""
import contextlib
import re
import subprocess
import time

from ..harness.desktop import Desktop
from ..harness.display import SCREEN
from ..harness.pixels import BLUE, BUTTON_FACE, pixel
from ..harness.run import fail, main, wait_for


def test(path, close_helper, route):
    with Desktop("wayland", keys="снегвода") as desktop:
        env = dict(desktop.wayland_env if route == "native" else desktop.xwayland_env)
        if "LSAN_OPTIONS" in env:
            # Without frame pointers in the Wayland and EGL libraries, a leak in them
            # shows no frame to tell it by.
            env["LSAN_OPTIONS"] += ":fast_unwind_on_malloc=0"
        # Offered both, the game is found as an XWayland window, or not at all.
        game = desktop.start_game(path, env, read_fields=True)
        x, y = game.origin()

        def looks_like_the_game():
            shot = game.screenshot()
            return pixel(shot, x + 396, y + 333) == BLUE and game.button_face(shot, 5) == BUTTON_FACE
        # Its first frame may still be on its way when the first blue shows.
        wait_for("the window at %d,%d to look like the game" % (x, y), looks_like_the_game, 10)
        if route != "native":
            fx, fy, width, height = game.frame_rect()
            if abs(2 * fx + width - SCREEN[0]) > 2 or abs(2 * fy + height - SCREEN[1]) > 2:
                fail("frame %dx%d at %d,%d is not centred" % (width, height, fx, fy))

        # Natively, mutter 43 hands the keyboard to the window clicked and turns
        # down Qt 6.4's request to give it back: the game cannot keep the keys there.
        mutter = re.search(r"using mutter (\d+)", desktop.log("wm.log"))
        keeps_keys = route == "offered" or bool(mutter and int(mutter.group(1)) >= 48)
        game.clicks_take_keys = not keeps_keys

        if game.answer(5, "вода"):
            fail("a wrong reply removed button 5")

        def click_the_blocked_window():
            # A click there must not strand the keys: Return still closes the dialog.
            game.click_button(1)
            time.sleep(0.5)
        if not game.answer_until_solved(5, "снег", meanwhile=click_the_blocked_window if keeps_keys else None):
            fail("the reply typed into the dialog did not solve entry 5")
        if game.button_face(game.screenshot(), 1) != BUTTON_FACE:
            fail("button 1 changed")

        if route == "native":
            # The compositor closes the active window: a person clicks it first,
            # and tries again if the press went by unseen.
            x, y = game.origin()
            for _ in range(3):
                game.click(x + 390, y + 330)
                game.key("alt+F4")
                with contextlib.suppress(subprocess.TimeoutExpired):
                    game.process.wait(timeout=5)
                    break
        else:
            game.close_window(close_helper)
        game.expect_exit(0)
    print("Wayland test passed: %s" % route)


if __name__ == "__main__":
    main(test)
