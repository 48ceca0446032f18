/*
 * Expands short runs of cells and buttons into the two full orders of the window's controls.
 */
#include "controls.h"

#include <initializer_list>

namespace puzzle {

namespace {

// Cells or buttons from `first` to `last`.
struct Run {
    bool isButton;
    int first;
    int last;
};

// Both ends of a run count, and the runs must add up to ControlCount: 6 + 1 + 10 + 1 + 65 + 7 = 90
// for StackingOrder.
constexpr ControlOrder Joined(std::initializer_list<Run> runs)
{
    ControlOrder order{};
    std::size_t at = 0;
    for (const Run& run : runs)
        for (int number = run.first; number <= run.last; ++number)
            order[at++] = {run.isButton, number};
    return order;
}

}  // namespace

const ControlOrder StackingOrder =
    Joined({{false, 0, 5}, {true, 1, 1}, {false, 6, 15}, {true, 2, 2}, {false, 16, 80}, {true, 3, 9}});

const ControlOrder TabOrder = Joined({{true, 1, 1}, {false, 0, 15}, {true, 2, 2}, {false, 16, 80}, {true, 3, 9}});

}  // namespace puzzle
