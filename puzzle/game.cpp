#include "game.h"

#include "puzzle.h"
#include "spoken.h"

#include <utility>

namespace puzzle {

void Game::OnClueButtonClick(int entry)
{
    const ClueEntry& clue = Entry(entry);
    // The dialog is modal, but a press already on its way may still arrive.
    if (askedEntry != 0)
        return;
    askedEntry = entry;
    std::optional<std::u16string> reply;
    try {
        reply = view.ShowInputBox(clue.clue, u"", SpokenClueName(entry));
    } catch (...) {
        askedEntry = 0;
        throw;
    }
    if (reply) {
        OnInputBoxClosed(*reply);
        OnInputBoxGone();
    }
}

void Game::OnInputBoxClosed(std::u16string_view reply)
{
    const int entry = std::exchange(askedEntry, 0);
    if (entry == 0)
        return;
    Answer = reply;
    closed.push_back({entry, false});
    closed.back().solved = TryAnswer(entry, Answer, view);
}

void Game::OnInputBoxGone()
{
    if (closed.empty())
        return;
    const Closed done = closed.front();
    closed.pop_front();
    // The focus first, then the word: a braille display keeps the last thing it is
    // given, and a focus shown after the word would take its place at once.
    MoveFocusOn(done);
    if (done.solved)
        view.Announce(SolvedMessage(done.entry));
}

void Game::MoveFocusOn(const Closed& done)
{
    // A dialog opened meanwhile has the keys; a later close moves the focus itself.
    if (askedEntry != 0 || !closed.empty())
        return;
    const Control button = ButtonControl(done.entry);
    const Control next = done.solved
        ? NextFocusAfterReveal(done.entry, [this](int entry) { return view.ClueButtonShown(entry); })
        : button;
    const std::optional<Control> focused = view.FocusedControl();
    // Where the player has put the focus, it stays.
    if (focused == next || (focused && *focused != button))
        return;
    view.FocusControl(next);
}

}  // namespace puzzle
