"""A screen reader's view of the game: over AT-SPI, on a session bus of the test's
own, every control can be told apart by its name, role, description and text.
Usage: python3 -m tests.desktop.atspi_test ZORIVEK CLOSE_WINDOW"""
from ..harness.desktop import Desktop
from ..harness.run import fail, main
from ..harness.session import accessible_text, nodes

# What a cell reads, by its name.
CELL_TEXTS = {"Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10": "А",
              "Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10": "Т", "Слово 9, буква 6 из 6": ""}


def test(path, close_helper):
    with Desktop() as desktop:
        game = desktop.start_game(path, read_fields=True)
        pyatspi = game.atspi.pyatspi
        app = game.atspi.application()
        windows = [child for child in app if child is not None]
        if len(windows) != 1 or windows[0].name != "Зоривек":
            fail("expected one window named Зоривек, found %r" % [w.name for w in windows])

        buttons, cells = {}, {}
        for node in nodes(windows[0]):
            role = node.getRole()
            if role == pyatspi.ROLE_PUSH_BUTTON:
                buttons[node.name] = node.description
            elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
                cells[node.name] = accessible_text(node)

        failures = []
        if set(buttons) != {"Вопрос %d" % n for n in range(1, 10)}:
            failures.append("buttons: %r" % sorted(buttons))
        if buttons.get("Вопрос 2") != "2. Физическая величина , измеряемая Джоулях. ":
            failures.append("button 2 describes itself as %r" % buttons.get("Вопрос 2"))
        if not all(description and description.startswith(name[-1] + ". ")
                   for name, description in buttons.items()):
            failures.append("a button lacks its clue")
        if len(cells) != 81:
            failures.append("%d distinct cell names, not 81" % len(cells))
        for name, text in CELL_TEXTS.items():
            if cells.get(name) != text:
                failures.append("%s reads %r, not %r" % (name, cells.get(name), text))
        if failures:
            fail("; ".join(failures))

        game.close_window(close_helper)
        game.expect_exit(0)
    print("AT-SPI sees the window, 9 buttons with their clues and 81 named cells")


if __name__ == "__main__":
    main(test)
