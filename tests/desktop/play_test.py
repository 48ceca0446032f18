"""The real game on one desktop, played from outside as a person would: what the
window looks like and where it sits at start, every cell's frame and the dialog's
field's, the focus, the dialog and its modality, one entry solved by keys alone
and one by the mouse, and the close box.
Usage: python3 -m tests.desktop.play_test ZORIVEK CLOSE_WINDOW DESKTOP [WINE_PREFIX]
With a Wine prefix, ZORIVEK is the Windows build's zorivek.exe."""
import time

from ..harness.desktop import Desktop
from ..harness.pixels import BUTTON_FACE, darkest
from ..harness.run import Failure, fail, main, retried
from ..scenes import check_cells_framed, check_field_framed, check_first_look, check_row_four_shows_snow


# Managers that draw no shadow, fade or panel of their own while a window comes up:
# there every pixel that changes belongs to the window or its frame.
DRAWS_NOTHING_ELSE = ("openbox", "fluxbox")


def check_placement(desktop, game):
    x, y, width, height = game.client_rect()
    if (x, y, width, height) != game.first_rect:
        fail("the window jumped from %s to %s after it showed" % (game.first_rect, (x, y, width, height)))
    if (width, height) != (399, 336):
        fail("client area is %dx%d" % (width, height))
    if desktop.desktop == "none":
        # No frame: the client area itself is centred; the odd pixel may go either way.
        if x not in (312, 313) or y != 216:
            fail("client area at %d,%d, not centred" % (x, y))
        return
    fx, fy, fwidth, fheight = game.frame_rect()
    if fwidth == width and fheight == height:
        fail("%s put no frame around the window" % desktop.desktop)
    if desktop.desktop in DRAWS_NOTHING_ELSE:
        # Whatever showed while the window came up lay within its final frame: no
        # frame was drawn anywhere else first.
        frame = (fx, fy, fx + fwidth, fy + fheight)
        for left, top, right, bottom in game.drawn_at_start:
            if left < frame[0] or top < frame[1] or right > frame[2] or bottom > frame[3]:
                fail("while the window came up, %s drew at %d,%d-%d,%d, outside its final frame %d,%d-%d,%d"
                     % ((desktop.desktop, left, top, right, bottom) + frame))
    # Twice the offset, so that an odd pixel left over counts as centred. Under Wine
    # the game centres the frame that Windows would draw, whose caption and borders
    # differ from the X manager's by a few pixels.
    ax, ay, awidth, aheight = game.work_area()
    off_x, off_y = 2 * (fx - ax) + fwidth - awidth, 2 * (fy - ay) + fheight - aheight
    limit = 12 if desktop.wine_prefix else 2
    if abs(off_x) > limit or abs(off_y) > limit:
        fail("frame %dx%d at %d,%d is off centre by %.1f,%.1f" % (fwidth, fheight, fx, fy, off_x / 2, off_y / 2))


def check_dialog(desktop, game, dialog):
    transient = game.property(dialog, "WM_TRANSIENT_FOR")
    if int(transient.rpartition(" ")[2], 16) != int(game.window):
        fail("the dialog is transient for %s, not the window" % transient)
    # Windows keeps a modal dialog's owner disabled rather than marking the dialog,
    # and Wine does the same: there the blocked click below is the check.
    if not desktop.wine_prefix and "_NET_WM_STATE_MODAL" not in game.property(dialog, "_NET_WM_STATE"):
        fail("the dialog is not marked modal")
    if desktop.desktop == "none":
        return
    # Over the window's middle, or wherever the manager puts dialogs: in line with it.
    wx, wy, wwidth, wheight = game.frame_rect()
    dx, dy, dwidth, dheight = game.frame_rect(dialog)
    if abs((2 * dx + dwidth) - (2 * wx + wwidth)) > 4 or not (wy <= dy < wy + wheight):
        fail("dialog at %d,%d %dx%d is not over the window at %d,%d %dx%d"
             % (dx, dy, dwidth, dheight, wx, wy, wwidth, wheight))


def test(path, close_helper, desktop_name, wine_prefix=None):
    with Desktop(desktop_name, keys="плавениснегвода", wine_prefix=wine_prefix) as desktop:
        game = desktop.start_game(path, read_fields=True)
        before = game.screenshot()
        check_placement(desktop, game)
        check_first_look(game, before)
        check_cells_framed(game, before)

        # Keys alone: the focus is on button 1, so Space asks its clue. A click on
        # the blocked window changes nothing, and the keys still go to the dialog.
        if desktop_name == "none":
            # No manager gives the window the keyboard; a person's click would.
            game.focus()
        for attempt in range(3):
            game.key("space")
            try:
                dialog = game.wait_for_dialog()
            except Failure:
                # Solved after all, and shown late: the focus has left the hidden button.
                if attempt and game.solved(1):
                    break
                raise
            check_dialog(desktop, game, dialog)
            if not attempt:
                check_field_framed(game, dialog)
            game.click_button(5)
            time.sleep(0.5)
            if sorted(game.windows_of_game()) != sorted([game.window, dialog]):
                fail("the click on the window opened or closed something: %s" % game.windows_of_game())
            whole = game.reply("плавление", dialog)
            if game.solved(1):
                break
            if whole:
                fail("the field held the reply whole and entry 1 is not solved")
            # Keys sent from outside can be lost under load; the person tries again.
            retried("button 1 is still there after try %d" % (attempt + 1))
        else:
            fail("the reply typed into the dialog did not solve entry 1")
        if darkest(game.cell_inside(game.screenshot(), 0, 3)) >= 60:
            fail("cell 1 shows no letter after entry 1 was solved")
        if game.button_face(game.screenshot(), 5) != BUTTON_FACE:
            fail("the click on the blocked button 5 reached it")
        # The focus has moved on to button 2. Windows' style frames the focus and
        # keeps the face; Fusion raises the button instead.
        if desktop.wine_prefix and game.button_face(game.screenshot(), 2) != BUTTON_FACE:
            fail("the focused button 2 has face %s" % (game.button_face(game.screenshot(), 2),))

        # The mouse: a wrong reply leaves the button, the right one removes it.
        # Wrong, and no letters lost on the way could make it right.
        if game.answer(5, "вода"):
            fail("a wrong reply removed button 5")
        if not game.answer_until_solved(5, "снег"):
            fail("button 5 is still there")
        time.sleep(0.2)
        after = game.screenshot()
        check_row_four_shows_snow(game, before, after)
        if darkest(game.cell_inside(after, 5, 2)) <= 200:
            fail("row 5 changed")

        game.close_window(close_helper)
        game.expect_exit(0)
    print("play test passed on %s" % desktop_name)


if __name__ == "__main__":
    main(test)
