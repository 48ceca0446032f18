#include "controls.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace puzzle;

// An order as its controls' designer names, "Command1" or "Text1_0", joined by blanks.
std::string Named(const ControlOrder& order)
{
    std::ostringstream names;
    for (const Control& control : order)
        names << (control.isButton ? "Command" : "Text1_") << control.number << ' ';
    return names.str();
}

std::string Cells(int first, int last)
{
    std::string names;
    for (int cell = first; cell <= last; ++cell)
        names += "Text1_" + std::to_string(cell) + ' ';
    return names;
}

// The orders written out control by control, as the window's designer lists them.
TEST(ControlOrders, StackingIsExactlyTheDesignersFromTheBottomUp)
{
    EXPECT_EQ(Named(StackingOrder), Cells(0, 5) + "Command1 " + Cells(6, 15) + "Command2 " + Cells(16, 80)
                                        + "Command3 Command4 Command5 Command6 Command7 Command8 Command9 ");
}

TEST(ControlOrders, TabIsExactlyTheDesigners)
{
    EXPECT_EQ(Named(TabOrder), "Command1 " + Cells(0, 15) + "Command2 " + Cells(16, 80)
                                   + "Command3 Command4 Command5 Command6 Command7 Command8 Command9 ");
}

// The check that the compiler makes of both orders, shown to catch what it is for.
TEST(ControlOrders, TheCompilersCheckCatchesADroppedOrDoubledControl)
{
    ControlOrder dropped = StackingOrder;
    dropped[17] = CellControl(81);
    EXPECT_FALSE(detail::HoldsEveryControlOnce(dropped));
    ControlOrder doubled = TabOrder;
    doubled[89] = ButtonControl(8);
    EXPECT_FALSE(detail::HoldsEveryControlOnce(doubled));
    EXPECT_TRUE(detail::HoldsEveryControlOnce(StackingOrder));
}

struct FocusCase {
    const char* name;
    int solved;
    std::set<int> shown;  // the buttons still shown once it is solved
    Control expected;
    friend void PrintTo(const FocusCase& c, std::ostream* out) { *out << c.name; }
};

class FocusAfterReveal : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusAfterReveal, goesToTheNextClueShownElseOutsideTheWord)
{
    const FocusCase& c = GetParam();
    const Control next = NextFocusAfterReveal(c.solved, [&c](int entry) { return c.shown.count(entry) > 0; });
    EXPECT_EQ(next, c.expected) << (next.isButton ? "button " : "cell ") << next.number;
}

INSTANTIATE_TEST_SUITE_P(
    Solves, FocusAfterReveal,
    testing::Values(
        FocusCase{"firstOfAll", 1, {2, 3, 4, 5, 6, 7, 8, 9}, ButtonControl(2)},
        FocusCase{"skipsSolvedButtons", 2, {5, 9}, ButtonControl(5)},
        FocusCase{"wrapsToTheStart", 9, {1, 4}, ButtonControl(1)},
        FocusCase{"fromTheMiddleBackToAnEarlierOne", 6, {3}, ButtonControl(3)},
        // With no clue left, the control after the button in tab order, past the word.
        FocusCase{"lastOfAllAtTheEnd", 9, {}, CellControl(0)},
        FocusCase{"lastOfAllAtTheStart", 1, {}, CellControl(9)},
        FocusCase{"lastOfAllWithItsWordBeforeTheButtons", 7, {}, CellControl(0)},
        FocusCase{"lastOfAllBeforeItsOwnRow", 2, {}, CellControl(16)}),
    [](const testing::TestParamInfo<FocusCase>& info) { return std::string(info.param.name); });

TEST(FocusAfterReveal, unknownEntryIsAnError)
{
    EXPECT_THROW(NextFocusAfterReveal(0, [](int) { return true; }), std::out_of_range);
    EXPECT_THROW(NextFocusAfterReveal(10, [](int) { return true; }), std::out_of_range);
}

}  // namespace
