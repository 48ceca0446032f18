/*
 * Turns cell and entry numbers into pixel rectangles; a number the puzzle lacks throws
 * std::out_of_range.
 */
#include "layout.h"

namespace puzzle {

Rect CellRect(int cell)
{
    return RectAt(PositionOfCell(cell));
}

Rect ClueButtonRect(int entry)
{
    return CellRect(Entry(entry).firstCell);
}

Rect ControlRect(Control control)
{
    return control.isButton ? ClueButtonRect(control.number) : CellRect(control.number);
}

}  // namespace puzzle
