#pragma once

#include "puzzle.h"

#include <array>

namespace puzzle {

// One of the window's 90 controls: cell 0 to 80, or clue button 1 to 9.
struct Control {
    bool isButton;
    int number;
};

inline constexpr int ControlCount = CellCount + EntryCount;
using ControlOrder = std::array<Control, ControlCount>;

// Bottom first: each button lies above the cell it covers.
extern const ControlOrder StackingOrder;

// The order of Tab, from button 1.
extern const ControlOrder TabOrder;

}  // namespace puzzle
