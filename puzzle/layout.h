#pragma once

#include "controls.h"
#include "puzzle.h"

namespace puzzle {

// Where the window's controls lie, in pixels of its client area at the window's
// own size; each window scales them as its screen asks.
struct Rect {
    int left;
    int top;
    int width;
    int height;
    friend constexpr bool operator==(Rect, Rect) = default;
};

inline constexpr int WindowWidth = 399;
inline constexpr int WindowHeight = 336;
inline constexpr int GridMargin = 8;
inline constexpr int CellPitch = 32;
// One pixel more than the pitch, so that neighbours share their border lines.
inline constexpr int CellSize = CellPitch + 1;

constexpr Rect RectAt(CellPosition at)
{
    return {GridMargin + CellPitch * at.column, GridMargin + CellPitch * at.row, CellSize, CellSize};
}

// A cell's place; a button lies exactly on its entry's first cell.
Rect CellRect(int cell);
Rect ClueButtonRect(int entry);
Rect ControlRect(Control control);

}  // namespace puzzle
