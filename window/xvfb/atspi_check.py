"""Reads the game's window over AT-SPI, as a screen reader would, and checks that
every control can be told apart: names, roles, descriptions and texts."""
import sys
import time

import pyatspi


def find_application(name, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def main():
    app = find_application("zorivek")
    if app is None:
        sys.exit("FAIL: the game never showed up on the accessibility bus")
    windows = [child for child in app if child is not None]
    if len(windows) != 1 or windows[0].name != "Зоривек":
        sys.exit("FAIL: expected one window named Зоривек, found %r" % [w.name for w in windows])

    buttons = {}
    cells = {}
    for node in walk(windows[0]):
        role = node.getRole()
        if role == pyatspi.ROLE_PUSH_BUTTON:
            buttons[node.name] = node.description
        elif role in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY):
            cells[node.name] = text_of(node)

    failures = []
    expected_buttons = {"Вопрос %d" % n for n in range(1, 10)}
    if set(buttons) != expected_buttons:
        failures.append("buttons: %r" % sorted(buttons))
    if buttons.get("Вопрос 2") != "2. Физическая величина , измеряемая Джоулях. ":
        failures.append("button 2 describes itself as %r" % buttons.get("Вопрос 2"))
    if not all(description and description.startswith(name[-1] + ". ") for name, description in buttons.items()):
        failures.append("a button lacks its clue")
    if len(cells) != 81:
        failures.append("%d distinct cell names, not 81" % len(cells))
    for name, text in {"Строка 1, клетка 3": "А", "Строка 7, клетка 4": "Т", "Строка 10, клетка 6": ""}.items():
        if cells.get(name) != text:
            failures.append("%s reads %r, not %r" % (name, cells.get(name), text))
    if failures:
        sys.exit("FAIL: " + "; ".join(failures))
    print("AT-SPI sees the window, 9 buttons with their clues and 81 named cells")


main()
