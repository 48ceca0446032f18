#pragma once

#include "controls.h"
#include "rules.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace puzzle {

// What the game needs of a window beyond the rules' own operations. Each window
// supplies these with its toolkit's controls; the flow between them is Game's.
class GameView : public ClueView {
public:
    // Asks a clue in a modal dialog whose field opens empty. Where the toolkit's
    // dialog waits for the reply, returns it (empty where cancelled); where the
    // dialog answers later, returns nothing, and the window hands the reply to
    // Game::OnInputBoxClosed then. `spokenName` is the dialog's name for a screen
    // reader.
    virtual std::optional<std::u16string> ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                        std::u16string_view spokenName) = 0;
    virtual bool ClueButtonShown(int entry) const = 0;
    // The control of the window that has the keyboard focus; none where no control
    // of the window has it.
    virtual std::optional<Control> FocusedControl() const = 0;
    virtual void FocusControl(Control control) = 0;
    // Said once by a screen reader, unasked, and shown on a braille display as its
    // messages are, for a while; asked for once the focus has moved, which shown
    // later would take its place there.
    virtual void Announce(std::u16string_view text) = 0;
};

// A press on a clue's button, through the dialog and the rules, to what the
// player sees and hears after it.
class Game {
public:
    explicit Game(GameView& view) : view(view) {}
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // A press on button `entry`, by the mouse, a key or a screen reader.
    void OnClueButtonClick(int entry);
    // The dialog's reply: its text on OK, empty on Cancel.
    void OnInputBoxClosed(std::u16string_view reply);
    // Once a closed dialog has gone from what screen readers see, once for each
    // close, in order: the focus goes on to the next clue, or back to the button,
    // unless the player has moved it meanwhile or asked another clue since; then a
    // solved word is said. A window whose dialog waits gets this at once.
    void OnInputBoxGone();

    // The latest reply, whichever button asked for it.
    const std::u16string& LatestAnswer() const { return Answer; }
    // The entry whose dialog is open; 0 while none is.
    int AskedEntry() const { return askedEntry; }

private:
    GameView& view;
    std::u16string Answer;
    int askedEntry = 0;
    // The replies that have closed their dialogs, whose ends are still to come.
    struct Closed {
        int entry;
        bool solved;
    };
    std::deque<Closed> closed;

    void MoveFocusOn(const Closed& done);
};

}  // namespace puzzle
