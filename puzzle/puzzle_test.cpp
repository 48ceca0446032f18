/*
 * Checks the constant tables against one another and the lookups against the tables. The
 * parameterised test takes each entry through its row, its answer and its keyword letter; the Grid
 * tests walk all cells and positions both ways. The rest pin down the letters shown at the start,
 * the exact clue texts and the errors for bad numbers. An edit to one table that is not carried
 * over to the others should fail here.
 */
#include "puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using namespace puzzle;

// Enough of Unicode's case mapping for the Russian alphabet.
std::u16string Capitalised(std::u16string_view word)
{
    std::u16string out;
    for (char16_t c : word) {
        // The small letters а to я stand in one block, in the same order as the capitals, so one
        // subtraction maps them all. The letter ё lies outside that block and needs its own
        // branch.
        if (c >= u'а' && c <= u'я')
            out += static_cast<char16_t>(c - (u'а' - u'А'));
        else if (c == u'ё')
            out += u'Ё';
        else
            out += c;
    }
    return out;
}

// Gives nullopt for a cell that starts empty, so comparing with an expected letter fails there
// instead of reading a wrong one.
std::optional<char16_t> InitialLetterAt(int cell)
{
    for (const auto& initial : InitialLetters)
        if (initial.cell == cell)
            return initial.letter;
    return std::nullopt;
}

class EntryInvariants : public testing::TestWithParam<int> {};

// Ties an entry to the single row that names it: same first cell, same length, and one capital for
// each letter of the answer.
TEST_P(EntryInvariants, entryFillsItsWholeRowWithTheAnswerInCapitals)
{
    const int n = GetParam();
    const ClueEntry& entry = Entry(n);
    EXPECT_EQ(entry.number, n);
    EXPECT_EQ(entry.button, "Command" + std::to_string(n));
    // One digit is enough for entries 1 to 9; the clue of entry 5 must begin with "5. ".
    EXPECT_EQ(entry.clue.substr(0, 3), std::u16string(1, char16_t(u'0' + n)) + u". ");

    EXPECT_EQ(entry.letters, Capitalised(entry.answer));
    EXPECT_EQ(entry.answer.size(), static_cast<std::size_t>(entry.length));
    EXPECT_EQ(entry.letters.size(), static_cast<std::size_t>(entry.length));
    EXPECT_TRUE(std::all_of(entry.answer.begin(), entry.answer.end(),
                            [](char16_t c) { return c >= u'а' && c <= u'я'; }));

    const int rowsOfEntry = static_cast<int>(std::count_if(
        Rows.begin(), Rows.end(), [n](const RowRun& run) { return run.entry == n; }));
    // An assertion that stops the test, because the find_if result below is dereferenced without a
    // check.
    ASSERT_EQ(rowsOfEntry, 1);
    const RowRun& run = *std::find_if(Rows.begin(), Rows.end(),
                                      [n](const RowRun& r) { return r.entry == n; });
    EXPECT_EQ(entry.firstCell, run.firstCell);
    EXPECT_EQ(entry.length, run.length);

    const int row = PositionOfCell(entry.firstCell).row;
    const std::optional<int> keywordCell = CellAt(row, KeywordColumn);
    ASSERT_TRUE(keywordCell.has_value());
    // The keyword letter's offset in the word. Entry 1 starts at cell 0 and crosses the keyword
    // column at cell 2, so k is 2 and the letter is the А of ПЛАВЛЕНИЕ.
    const auto k = static_cast<std::size_t>(*keywordCell - entry.firstCell);
    EXPECT_EQ(std::optional<char16_t>(entry.letters[k]), InitialLetterAt(*keywordCell));
}

// Range leaves out its end, hence the + 1 to reach entry 9.
INSTANTIATE_TEST_SUITE_P(AllEntries, EntryInvariants, testing::Range(1, EntryCount + 1));

TEST(Grid, everyCellHasOnePositionAndThePositionLeadsBack)
{
    std::set<std::pair<int, int>> positions;
    for (int cell = 0; cell < CellCount; ++cell) {
        const CellPosition at = PositionOfCell(cell);
        EXPECT_GE(at.row, 0);
        EXPECT_LT(at.row, RowCount);
        EXPECT_GE(at.column, 0);
        EXPECT_LT(at.column, ColumnCount);
        EXPECT_EQ(CellAt(at.row, at.column), cell);
        positions.insert({at.row, at.column});
    }
    // Two cells sharing a position would leave the set smaller than the number of cells.
    EXPECT_EQ(positions.size(), static_cast<std::size_t>(CellCount));

    int empty = 0;
    for (int row = 0; row < RowCount; ++row)
        for (int column = 0; column < ColumnCount; ++column)
            if (!CellAt(row, column))
                ++empty;
    // 10 rows of 12 columns make 120 positions; 81 hold cells and 39 do not.
    EXPECT_EQ(empty, RowCount * ColumnCount - CellCount);
    EXPECT_EQ(empty, 39);
}

TEST(Grid, cellsAreNumberedInReadingOrder)
{
    for (int cell = 1; cell < CellCount; ++cell) {
        const CellPosition before = PositionOfCell(cell - 1);
        const CellPosition at = PositionOfCell(cell);
        const bool sameRowNextColumn = at.row == before.row && at.column == before.column + 1;
        // The column is left open here because rows start at different columns: cell 8 is at {0,
        // 10} and cell 9 at {1, 0}.
        const bool nextRow = at.row == before.row + 1;
        EXPECT_TRUE(sameRowNextColumn || nextRow) << "cell " << cell;
    }
    EXPECT_EQ(PositionOfCell(0), (CellPosition{0, 2}));
    EXPECT_EQ(PositionOfCell(80), (CellPosition{9, 8}));
}

TEST(Grid, positionsOutsideTheRunsOrTheGridHoldNoCell)
{
    // The first nine lie inside the grid but beside a run, such as {4, 0} and {4, 5} around
    // columns 1 to 4. The last four lie just outside the grid on each of its sides.
    const std::pair<int, int> outside[] = {
        {0, 0}, {0, 1}, {0, 11}, {1, 7}, {3, 11}, {4, 0}, {4, 5}, {9, 2}, {9, 9},
        {-1, 4}, {10, 4}, {0, -1}, {2, 12},
    };
    for (auto [row, column] : outside)
        EXPECT_FALSE(CellAt(row, column).has_value()) << row << "," << column;
}

TEST(Grid, keywordColumnCrossesEveryRowAndIsShownFromTheStart)
{
    // Each is the row's first cell plus the distance to column 4: row 3 gives 28 + (4 - 0) = 32,
    // row 8 gives 68 + (4 - 3) = 69.
    const int expectedCells[] = {2, 13, 20, 32, 42, 46, 55, 65, 69, 76};
    const std::u16string_view keyword = u"АГРЕГАТНОЕ";
    for (int row = 0; row < RowCount; ++row) {
        const std::optional<int> cell = CellAt(row, KeywordColumn);
        ASSERT_TRUE(cell.has_value()) << "row " << row;
        EXPECT_EQ(*cell, expectedCells[row]);
        EXPECT_EQ(InitialLetterAt(*cell), std::optional<char16_t>(keyword[static_cast<std::size_t>(row)]));
    }
}

// Row 6 is the only row without a clue, so its letters must all be among the initial ones; no
// reply could ever fill them in.
TEST(Grid, rowSixBelongsToNoEntryAndIsShownWholeFromTheStart)
{
    const RowRun& six = Rows[6];
    EXPECT_EQ(six.entry, 0);
    const std::u16string_view shown = u"СОСТОЯНИЕ";
    for (int k = 0; k < six.length; ++k)
        EXPECT_EQ(InitialLetterAt(six.firstCell + k), std::optional<char16_t>(shown[static_cast<std::size_t>(k)]));
    for (const ClueEntry& entry : EntryTable) {
        EXPECT_NE(PositionOfCell(entry.firstCell).row, 6);
        EXPECT_NE(PositionOfCell(entry.firstCell + entry.length - 1).row, 6);
    }
}

TEST(InitialLettersTable, holdsOnlyTheKeywordAndRowSix)
{
    std::set<int> cells;
    for (const auto& initial : InitialLetters) {
        cells.insert(initial.cell);
        const CellPosition at = PositionOfCell(initial.cell);
        EXPECT_TRUE(at.column == KeywordColumn || at.row == 6) << "cell " << initial.cell;
        EXPECT_TRUE(initial.letter >= u'А' && initial.letter <= u'Я') << "cell " << initial.cell;
    }
    // The set drops repeats, so equal sizes mean no cell is listed twice. Ten keyword cells and
    // nine of row 6 share cell 55, which makes 10 + 9 - 1 = 18.
    EXPECT_EQ(cells.size(), InitialLetters.size());
    EXPECT_EQ(cells.size(), 18u);
}

TEST(ClueTexts, keepTheirStrayBlanks)
{
    EXPECT_EQ(Entry(2).clue, u"2. Физическая величина , измеряемая Джоулях. ");
    EXPECT_EQ(Entry(3).clue.substr(Entry(3).clue.size() - 2), u" .");
    EXPECT_EQ(Entry(4).clue.substr(Entry(4).clue.size() - 2), u" .");
    // Dropping the digit shows that clues 8 and 9 read the same; only their answers differ.
    EXPECT_EQ(Entry(8).clue.substr(1), Entry(9).clue.substr(1));
    EXPECT_NE(Entry(8).answer, Entry(9).answer);
}

TEST(BadInput, isAnErrorNamingTheValue)
{
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[] { Entry(0); }, "0"},
        {[] { Entry(10); }, "10"},
        {[] { Entry(-3); }, "-3"},
        {[] { PositionOfCell(-1); }, "-1"},
        {[] { PositionOfCell(81); }, "81"},
        {[] { CheckedCell(81); }, "81"},
        {[] { CheckedCell(-7); }, "-7"},
    };
    for (const auto& [call, value] : cases) {
        try {
            call();
            // Reached only when the call returned normally, so a missing exception is reported and
            // does not pass unnoticed.
            ADD_FAILURE() << "no exception for " << value;
        } catch (const std::out_of_range& error) {
            // The blanks make the value match as a whole word; a bare "0" would also be found in
            // "10".
            EXPECT_NE(std::string(error.what()).find(" " + value + " "), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
