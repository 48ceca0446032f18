#pragma once

#include "puzzle.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace puzzle {

// One of the window's 90 controls: cell 0 to 80, or clue button 1 to 9.
struct Control {
    bool isButton = false;
    int number = 0;
    friend constexpr bool operator==(Control, Control) = default;
};

constexpr Control CellControl(int cell)
{
    return {false, cell};
}

constexpr Control ButtonControl(int entry)
{
    return {true, entry};
}

inline constexpr int ControlCount = CellCount + EntryCount;
using ControlOrder = std::array<Control, ControlCount>;

namespace detail {

// Cells or buttons from `first` to `last`.
struct Run {
    bool isButton;
    int first;
    int last;
};

constexpr ControlOrder Joined(std::initializer_list<Run> runs)
{
    ControlOrder order{};
    std::size_t at = 0;
    for (const Run& run : runs)
        for (int number = run.first; number <= run.last; ++number)
            order[at++] = {run.isButton, number};
    return order;
}

constexpr std::size_t PlaceIn(const ControlOrder& order, Control control)
{
    for (std::size_t at = 0; at < order.size(); ++at)
        if (order[at] == control)
            return at;
    return order.size();
}

constexpr bool HoldsEveryControlOnce(const ControlOrder& order)
{
    for (int cell = 0; cell < CellCount; ++cell)
        if (PlaceIn(order, CellControl(cell)) == order.size())
            return false;
    for (int entry = 1; entry <= EntryCount; ++entry)
        if (PlaceIn(order, ButtonControl(entry)) == order.size())
            return false;
    // 90 places and every one of the 90 controls found: none twice.
    return true;
}

}  // namespace detail

// Bottom first: each button lies above the cell it covers.
inline constexpr ControlOrder StackingOrder = detail::Joined(
    {{false, 0, 5}, {true, 1, 1}, {false, 6, 15}, {true, 2, 2}, {false, 16, 80}, {true, 3, 9}});

// The order of Tab, from button 1.
inline constexpr ControlOrder TabOrder = detail::Joined(
    {{true, 1, 1}, {false, 0, 15}, {true, 2, 2}, {false, 16, 80}, {true, 3, 9}});

static_assert(detail::HoldsEveryControlOnce(StackingOrder));
static_assert(detail::HoldsEveryControlOnce(TabOrder));
static_assert([] {
    for (const ClueEntry& clue : EntryTable)
        if (detail::PlaceIn(StackingOrder, ButtonControl(clue.number))
            < detail::PlaceIn(StackingOrder, CellControl(clue.firstCell)))
            return false;
    return true;
}(), "a button lies below the cell it covers");
static_assert(TabOrder.front() == ButtonControl(1), "the window opens with the focus on button 1");

// Where the focus goes once entry `entry` is solved: the next clue button still
// shown, in tab order; once none is, the next control outside the word just
// written, since a screen reader reads a focused cell that has just been written
// as a lone letter. `shown(N)` tells whether button N is still shown.
template <typename Shown>
constexpr Control NextFocusAfterReveal(int entry, Shown shown)
{
    if (entry < 1 || entry > EntryCount)
        throw std::out_of_range("entry number " + std::to_string(entry) + " is outside 1-9");
    const ClueEntry& clue = EntryTable[static_cast<std::size_t>(entry - 1)];
    const std::size_t at = detail::PlaceIn(TabOrder, ButtonControl(entry));
    const auto written = [&clue](Control control) {
        return !control.isButton && control.number >= clue.firstCell && control.number < clue.firstCell + clue.length;
    };
    for (const bool buttonsOnly : {true, false})
        for (std::size_t step = 1; step < TabOrder.size(); ++step) {
            const Control next = TabOrder[(at + step) % TabOrder.size()];
            if (next.isButton ? shown(next.number) : !buttonsOnly && !written(next))
                return next;
        }
    return TabOrder[at];
}

}  // namespace puzzle
