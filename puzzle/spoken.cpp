/*
 * Builds the Russian phrases for cells, clues and solved words from the puzzle's tables. A bad
 * cell or entry number throws from the lookup before any text is made.
 */
#include "spoken.h"

#include "puzzle.h"

namespace puzzle {

namespace {

std::u16string Number(int n)
{
    std::u16string digits;
    // Digits come out last first and go in at the front: 12 gives "2", then "12". Testing at the
    // end lets 0 give "0".
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n > 0);
    return digits;
}

std::u16string LetterOf(int letter, int count)
{
    return u"буква " + Number(letter) + u" из " + Number(count);
}

}  // namespace

std::u16string SpokenCellName(int cell, bool buttonShown)
{
    const CellPosition at = PositionOfCell(cell);
    const RowRun& row = Rows[static_cast<std::size_t>(at.row)];
    const int letter = cell - row.firstCell + 1;
    std::u16string name = row.entry == 0 ? std::u16string(u"Слово без вопроса") : u"Слово " + Number(row.entry);
    name += u", " + LetterOf(letter, row.length);
    // Every row has one cell in this column, so the row gives the place in the keyword: cell 55 in
    // row 6 is letter 7 of 10.
    if (at.column == KeywordColumn)
        name += u", ключевое слово, " + LetterOf(at.row + 1, RowCount);
    // A button covers only the first cell of its word, and the row without an entry has none.
    if (buttonShown && row.entry != 0 && letter == 1)
        name += u", под кнопкой " + Number(row.entry);
    return name;
}

std::u16string SpokenClueName(int entry)
{
    return u"Вопрос " + Number(Entry(entry).number);
}

std::u16string SolvedMessage(int entry)
{
    const ClueEntry& clue = Entry(entry);
    return u"Слово " + Number(clue.number) + u" разгадано: " + std::u16string(clue.letters);
}

}  // namespace puzzle
