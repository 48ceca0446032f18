"""The Windows build as a themed Windows draws it, under Wine: the first look,
every cell's frame on all four sides, and the dialog's field framed while a clue
is asked. Wine's default theme stands in for Windows 10's and 11's; Wine 10's
draws a frame's edges as a theme engine may, without alpha, which a copy of the
frame loses.
Usage: python3 -m tests.windows.look_test ZORIVEK_EXE WINE_PREFIX"""
from ..harness.desktop import Desktop
from ..harness.run import main, summary
from ..scenes import check_cells_framed, check_field_framed, check_first_look


def test(exe, prefix):
    with Desktop("openbox", wine_prefix=prefix) as desktop:
        game = desktop.start_game(exe)
        shot = game.screenshot()
        check_first_look(game, shot)
        check_cells_framed(game, shot)
        game.click_button(1)
        check_field_framed(game, game.wait_for_dialog())
        summary("Wine %d drew every cell's frame and the dialog's field's" % desktop.wine.version)


if __name__ == "__main__":
    main(test)
