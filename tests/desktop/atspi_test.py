"""A screen reader's view of the game: over AT-SPI, on a session bus of the test's
own, every control can be told apart by its name, role, description and text.
Usage: atspi_test.py ZORIVEK CLOSE_WINDOW"""
import importlib
import os
import time

import harness
from harness import Desktop, accessible_text, fail

# What a cell reads, by its name.
CELL_TEXTS = {"Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10": "А",
              "Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10": "Т", "Слово 9, буква 6 из 6": ""}


def find_application(pyatspi, name, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    fail("the game never showed up on the accessibility bus")


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def test(game, close_helper):
    with Desktop(game) as desktop:
        desktop.start_game(dict(desktop.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
        # The reader's side of the bus is the test's own session.
        os.environ.update(DISPLAY=desktop.env["DISPLAY"],
                          DBUS_SESSION_BUS_ADDRESS=desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        pyatspi = importlib.import_module("pyatspi")
        app = find_application(pyatspi, "zorivek")
        windows = [child for child in app if child is not None]
        if len(windows) != 1 or windows[0].name != "Зоривек":
            fail("expected one window named Зоривек, found %r" % [w.name for w in windows])

        buttons, cells = {}, {}
        for node in walk(windows[0]):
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

        desktop.close_window(close_helper)
        desktop.expect_exit(0)
    print("AT-SPI sees the window, 9 buttons with their clues and 81 named cells")


if __name__ == "__main__":
    harness.main(test)
