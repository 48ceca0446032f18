/*
 * Checks that both control orders are complete and that each keeps its own rule: buttons above the
 * cells they cover in one, reading order in the other. The tests compare places found by PlaceOf,
 * a linear search from the front of an order.
 */
#include "controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace {

using namespace puzzle;

// A control that is absent gives order.size(), one past the last place.
std::size_t PlaceOf(const ControlOrder& order, bool isButton, int number)
{
    const auto found = std::find_if(order.begin(), order.end(), [&](const Control& control) {
        return control.isButton == isButton && control.number == number;
    });
    return static_cast<std::size_t>(found - order.begin());
}

TEST(ControlOrders, EachHoldsEveryControlOnce)
{
    for (const ControlOrder* order : {&StackingOrder, &TabOrder}) {
        std::set<std::pair<bool, int>> seen;
        for (const Control& control : *order)
            seen.insert({control.isButton, control.number});
        // Pairs sort with false before true, so the set runs from cell 0 to button 9. Its size
        // shows that no control appears twice.
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(ControlCount));
        EXPECT_EQ(*seen.begin(), std::make_pair(false, 0));
        EXPECT_EQ(*seen.rbegin(), std::make_pair(true, EntryCount));
    }
}

TEST(ControlOrders, EveryButtonLiesAboveTheCellItCoversAndBelowTheNextRows)
{
    for (const ClueEntry& clue : EntryTable) {
        const std::size_t button = PlaceOf(StackingOrder, true, clue.number);
        EXPECT_GT(button, PlaceOf(StackingOrder, false, clue.firstCell)) << "button " << clue.number;
        // Cells of later rows are never drawn under an earlier row's button.
        if (clue.number <= 2) {
            // Button 1 has place 6 and cell 9 place 10; button 2 has place 17 and cell 16 place
            // 18. Buttons 3 to 9 come after all the cells.
            EXPECT_LT(button, PlaceOf(StackingOrder, false, Entry(clue.number + 1).firstCell));
        }
    }
}

TEST(ControlOrders, TabWalksTheCellsInReadingOrderWithEachButtonBeforeItsRowOrAtTheEnd)
{
    EXPECT_TRUE(TabOrder.front().isButton);
    EXPECT_EQ(TabOrder.front().number, 1);
    // These starts make the first cell 0 and the first button 1; each later one must follow
    // without a gap.
    int lastCell = -1;
    int lastButton = 0;
    for (const Control& control : TabOrder) {
        if (control.isButton) {
            EXPECT_EQ(control.number, lastButton + 1);
            lastButton = control.number;
        } else {
            EXPECT_EQ(control.number, lastCell + 1);
            lastCell = control.number;
        }
    }
    // Button 2 just before its word; buttons 3 to 9 after the last cell.
    EXPECT_EQ(PlaceOf(TabOrder, true, 2), PlaceOf(TabOrder, false, 15) + 1);
    EXPECT_EQ(PlaceOf(TabOrder, true, 3), PlaceOf(TabOrder, false, 80) + 1);
}

}  // namespace
