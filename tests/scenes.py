"""What a player checks alike wherever the game runs: the desktop's window, under
Wine, or the page in a browser."""
import time

from .harness.pixels import BLUE, BUTTON_FACE, WHITE, alike, darkest, differing, pixel, stands_out
from .harness.run import Failure, fail

# Each row's first cell and column, and its length.
ROWS = [(0, 2, 9), (9, 0, 7), (16, 0, 12), (28, 0, 11), (39, 1, 4), (43, 1, 9), (52, 1, 9), (61, 0, 7),
        (68, 3, 7), (75, 3, 6)]
CELLS = {first + k: (row, column + k) for row, (first, column, length) in enumerate(ROWS) for k in range(length)}
# The cell that each button covers.
COVERED = {1: 0, 2: 9, 3: 16, 4: 28, 5: 39, 6: 43, 7: 61, 8: 68, 9: 75}

# Each clue as its dialog asks it, stray blanks and all.
CLUES = {
    1: "1. Переход вещества из твердого состояния в жидкое.",
    2: "2. Физическая величина , измеряемая Джоулях. ",
    3: "3. Переход вещества из жидкого состояния в твердое .",
    4: "4. Переход вещества из парообразного состояние в жидкое .",
    5: "5. Распространенная разновидность воды в твердом состоянии.",
    6: "6. Переход вещества из жидкого состояния в парообразное.",
    7: "7. Процесс, сопровождающийся быстрым образованием и ростом пузырьков жидкости.",
    8: "8. Вещество, сжигаемое для получения тепла.",
    9: "9. Вещество, сжигаемое для получения тепла.",
}
# What a screen reader is told along the walk that the screen-reader tests play,
# wherever the game runs: cells as they are named, and the solved word.
CELL_1 = "Слово 1, буква 1 из 9, под кнопкой 1"
KEYWORD_1 = "Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10"
CELL_2 = "Слово 2, буква 1 из 7, под кнопкой 2"
SOLVED_2 = "Слово 2 разгадано: ЭНЕРГИЯ"
ANSWERS = {1: "плавление", 2: "энергия", 3: "отвердевание", 4: "конденсация", 5: "снег", 6: "испарение",
           7: "кипение", 8: "топливо", 9: "бензин"}


def check_first_look(game, shot):
    """The blue window, its buttons in their face, a letter where one shows from
    the start and an empty cell beside it."""
    x, y = game.origin()
    for point in ((2, 2), (396, 333), (24, 24), (200, 150)):
        if pixel(shot, x + point[0], y + point[1]) != BLUE:
            fail("no blue background at %s" % (point,))
    for entry in (1, 2, 5, 9):
        face = game.button_face(shot, entry)
        if face != BUTTON_FACE:
            fail("button %d has face %s" % (entry, face))
    if darkest(game.cell_inside(shot, 0, 4)) >= 60:
        fail("no letter in cell 2")
    if darkest(game.cell_inside(shot, 0, 5)) <= 200:
        fail("cell 3 is not empty")


def check_row_four_shows_snow(game, before, after):
    """Row 4 shows С Н Е Г once entry 5 is solved: each cell exactly like a cell
    that showed the same letter at start, С, Н and Е in row 6, Г in cell 42
    itself."""
    for column, reference in ((1, (6, 1)), (2, (6, 7)), (3, (6, 9)), (4, (4, 4))):
        count = differing(game.cell_inside(after, 4, column), game.cell_inside(before, *reference))
        if count:
            fail("row 4, column %d differs from its letter by %d pixels" % (column, count))


# An edge counts as drawn where its line shows along this much of its length, its
# corners left out: a theme that drew the corners alone left the cells as white
# bands.
DRAWN_ALONG = 0.8
# The pixels at either end of an edge that belong to its corners.
CORNER = 3


def drawn_along(points, lies_on):
    """How much of an edge shows: the share of its points at which lies_on finds it."""
    points = list(points)[CORNER:-CORNER]
    return sum(1 for point in points if lies_on(point)) / len(points)


def check_cells_framed(game, shot):
    """Every cell that shows at start has its frame on all four sides: the line
    at the edge of its square, or a pixel beside it, unlike both the white inside
    and the blue window. A side shared with a button's square is the button's."""
    x, y = game.origin()
    pixels = shot.load()
    under_buttons = {CELLS[cell] for cell in COVERED.values()}
    missing = []
    for cell, (row, column) in sorted(CELLS.items()):
        if (row, column) in under_buttons:
            continue
        left, top = x + 8 + 32 * column, y + 8 + 32 * row
        sides = {"top": ((0, -1), [(left + k, top) for k in range(33)]),
                 "bottom": ((0, 1), [(left + k, top + 32) for k in range(33)]),
                 "left": ((-1, 0), [(left, top + k) for k in range(33)]),
                 "right": ((1, 0), [(left + 32, top + k) for k in range(33)])}
        for side, ((dx, dy), line) in sides.items():
            if (row + dy, column + dx) in under_buttons:
                continue

            def lies_on(point):
                return any(stands_out(pixels[point[0] + dx * step, point[1] + dy * step], WHITE, BLUE)
                           for step in (-1, 0, 1))
            share = drawn_along(line, lies_on)
            if share < DRAWN_ALONG:
                missing.append("cell %d's %s edge along %d%%" % (cell, side, 100 * share))
    if missing:
        fail("%d cell edges show only in part: %s" % (len(missing), ", ".join(missing[:8])))


def check_field_framed(game, dialog, seconds=5):
    """The open dialog's field has its frame on all four sides, looked at again
    until the dialog is drawn: under Windows' style its default button pulses, so
    that the game is never idle while the dialog is open."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return check_field_framed_in(game.screenshot(), game.client_rect(dialog))
        except Failure:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def check_field_framed_in(shot, dialog):
    """Found as the white rows across the dialog, the field's frame lies within
    three pixels outside them, unlike both the white and the dialog's face.
    `dialog` is the dialog's client area on the screen, (left, top, width,
    height)."""
    left, top, width, height = dialog
    pixels = shot.crop((left, top, left + width, top + height)).convert("RGB").load()
    face = pixels[3, 3]

    def white(x, y):
        return alike(pixels[x, y], WHITE)

    def longest_white(y):
        longest = run = 0
        for x in range(width):
            run = run + 1 if white(x, y) else 0
            longest = max(longest, run)
        return longest
    rows = [y for y in range(height) if longest_white(y) >= width // 2]
    if not rows:
        fail("the dialog shows no field")
    # The first block of them; the columns white in most of its rows (the caret's
    # is not).
    block = [rows[0]]
    while block[-1] + 1 in rows:
        block.append(block[-1] + 1)
    columns = [x for x in range(width) if sum(1 for y in block if white(x, y)) * 2 > len(block)]
    inside = (columns[0], block[0], columns[-1], block[-1])
    sides = {"top": ((0, -1), [(x, inside[1]) for x in range(inside[0], inside[2] + 1)]),
             "bottom": ((0, 1), [(x, inside[3]) for x in range(inside[0], inside[2] + 1)]),
             "left": ((-1, 0), [(inside[0], y) for y in block]),
             "right": ((1, 0), [(inside[2], y) for y in block])}
    missing = []
    for side, ((dx, dy), line) in sides.items():
        def lies_on(point):
            return any(0 <= point[0] + dx * step < width and 0 <= point[1] + dy * step < height
                       and stands_out(pixels[point[0] + dx * step, point[1] + dy * step], WHITE, face)
                       for step in (1, 2, 3))
        share = drawn_along(line, lies_on)
        if share < DRAWN_ALONG:
            missing.append("%s along %d%%" % (side, 100 * share))
    if missing:
        fail("the dialog's field, white at %d,%d-%d,%d, shows its frame only in part: %s"
             % (inside + (", ".join(missing),)))
