"""What a player checks alike wherever the game runs: the desktop's window, under
Wine, or the page in a browser."""
from .harness.pixels import BLUE, BUTTON_FACE, darkest, differing, pixel
from .harness.run import fail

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
