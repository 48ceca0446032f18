/*
 * Looks up clue entries by number and converts between cell numbers and grid positions by way of
 * the Rows table. A bad entry or cell number throws, while a position without a cell is an
 * ordinary answer, nullopt.
 */
#include "puzzle.h"

#include <stdexcept>
#include <string>

namespace puzzle {

const ClueEntry& Entry(int number)
{
    if (number < 1 || number > EntryCount)
        throw std::out_of_range("entry number " + std::to_string(number) + " is outside 1-9");
    return EntryTable[static_cast<std::size_t>(number - 1)];
}

int CheckedCell(int cell)
{
    if (cell < 0 || cell >= CellCount)
        throw std::out_of_range("cell index " + std::to_string(cell) + " is outside 0-80");
    return cell;
}

CellPosition PositionOfCell(int cell)
{
    CheckedCell(cell);
    // Rows ascend by cell, so the first one ending past the cell holds it. Cell 13 is not below 0
    // + 9 but is below 9 + 7, which gives row 1, column 0 + (13 - 9) = 4.
    for (int row = 0; row < RowCount; ++row) {
        const RowRun& run = Rows[static_cast<std::size_t>(row)];
        if (cell < run.firstCell + run.length)
            return {row, run.firstColumn + (cell - run.firstCell)};
    }
    throw std::logic_error("row table does not cover cell " + std::to_string(cell));
}

std::optional<int> CellAt(int row, int column)
{
    if (row < 0 || row >= RowCount)
        return std::nullopt;
    const RowRun& run = Rows[static_cast<std::size_t>(row)];
    if (column < run.firstColumn || column >= run.firstColumn + run.length)
        return std::nullopt;
    return run.firstCell + (column - run.firstColumn);
}

}  // namespace puzzle
