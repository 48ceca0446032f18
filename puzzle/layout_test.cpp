/*
 * Checks control rectangles against literal pixel values, then walks the whole grid for shared
 * borders and window bounds, and last tries numbers just outside the valid ranges.
 */
#include "layout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace puzzle;

struct PlaceCase {
    const char* name;
    Control control;
    Rect expected;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }
};

// The plain TESTs below share this name but not the fixture; the parameterised cases run under
// Designer/ControlPlaces.
class ControlPlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(ControlPlaces, lieWhereTheWindowsDesignerPutThem)
{
    // Button 5 covers cell 39, at row 4, column 1: left 8 + 32 * 1 = 40, top 8 + 32 * 4 = 136.
    EXPECT_EQ(ControlRect(GetParam().control), GetParam().expected);
}

// Every button, and the cells at the grid's corners and bends, from the designer's
// table in pixels.
INSTANTIATE_TEST_SUITE_P(
    Designer, ControlPlaces,
    testing::Values(PlaceCase{"Command1", ButtonControl(1), {72, 8, 33, 33}},
                    PlaceCase{"Command2", ButtonControl(2), {8, 40, 33, 33}},
                    PlaceCase{"Command3", ButtonControl(3), {8, 72, 33, 33}},
                    PlaceCase{"Command4", ButtonControl(4), {8, 104, 33, 33}},
                    PlaceCase{"Command5", ButtonControl(5), {40, 136, 33, 33}},
                    PlaceCase{"Command6", ButtonControl(6), {40, 168, 33, 33}},
                    PlaceCase{"Command7", ButtonControl(7), {8, 232, 33, 33}},
                    PlaceCase{"Command8", ButtonControl(8), {104, 264, 33, 33}},
                    PlaceCase{"Command9", ButtonControl(9), {104, 296, 33, 33}},
                    PlaceCase{"Text1_0", CellControl(0), {72, 8, 33, 33}},
                    PlaceCase{"Text1_8", CellControl(8), {328, 8, 33, 33}},
                    PlaceCase{"Text1_27", CellControl(27), {360, 72, 33, 33}},
                    PlaceCase{"Text1_55", CellControl(55), {136, 200, 33, 33}},
                    PlaceCase{"Text1_80", CellControl(80), {264, 296, 33, 33}}),
    [](const testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

TEST(ControlPlaces, neighboursShareABorderLineAndTheGridFitsTheWindow)
{
    for (int cell = 0; cell < CellCount; ++cell) {
        const Rect place = CellRect(cell);
        EXPECT_GE(place.left, GridMargin);
        EXPECT_GE(place.top, GridMargin);
        // The tightest case is column 11: 8 + 352 + 33 = 393, within 399.
        EXPECT_LE(place.left + place.width, WindowWidth) << "cell " << cell;
        EXPECT_LE(place.top + place.height, WindowHeight) << "cell " << cell;
        // The last cell of a row has no right neighbour, so CellAt gives nothing and the check is
        // skipped.
        if (const std::optional<int> right = CellAt(PositionOfCell(cell).row, PositionOfCell(cell).column + 1)) {
            // Cell 0 starts at 72 and is 33 wide, so cell 1 starts on its last pixel column, 104.
            EXPECT_EQ(CellRect(*right).left, place.left + place.width - 1) << "cell " << cell;
        }
    }
}

TEST(ControlPlaces, unknownControlIsAnError)
{
    // Cells count from 0 to 80 but entries from 1, so 81 and 0 are the nearest bad values.
    EXPECT_THROW(CellRect(81), std::out_of_range);
    EXPECT_THROW(ClueButtonRect(0), std::out_of_range);
}

}  // namespace
