/*
 * Compares a reply with an entry's answer and, on a match, has the ClueView hide the button and
 * show the word. The entry is looked up first, so an unknown number throws before the view
 * changes.
 */
#include "rules.h"

#include "puzzle.h"

namespace puzzle {

bool CheckAnswer(int entry, std::u16string_view answer)
{
    return answer == Entry(entry).answer;
}

void Reveal(int entry, ClueView& view)
{
    const ClueEntry& clue = Entry(entry);
    view.HideClueButton(entry);
    for (int k = 0; k < clue.length; ++k)
        view.SetCellText(clue.firstCell + k, clue.letters.substr(static_cast<std::size_t>(k), 1));
}

bool TryAnswer(int entry, std::u16string_view answer, ClueView& view)
{
    if (!CheckAnswer(entry, answer))
        return false;
    Reveal(entry, view);
    return true;
}

}  // namespace puzzle
