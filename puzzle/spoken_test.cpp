/*
 * Checks the spoken phrases word for word on chosen cells, then tests over the whole grid what
 * samples cannot show: that cells can be told apart by ear, and that the button is mentioned where
 * it lies and nowhere else. The last test covers the clue and solved phrases and the errors for
 * bad numbers.
 */
#include "spoken.h"

#include "puzzle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace puzzle;

// One expected phrase, for a cell and the state of its button.
struct CellName {
    int cell;
    bool buttonShown;
    std::u16string_view said;
};

// First and last letters, the keyword's, the row without a clue, a covered cell
// and the same cell once its button has gone.
constexpr CellName CellNames[] = {
    {0, true, u"Слово 1, буква 1 из 9, под кнопкой 1"},
    {0, false, u"Слово 1, буква 1 из 9"},
    {1, true, u"Слово 1, буква 2 из 9"},
    {2, true, u"Слово 1, буква 3 из 9, ключевое слово, буква 1 из 10"},
    {27, true, u"Слово 3, буква 12 из 12"},
    {42, true, u"Слово 5, буква 4 из 4, ключевое слово, буква 5 из 10"},
    {52, true, u"Слово без вопроса, буква 1 из 9"},
    {55, true, u"Слово без вопроса, буква 4 из 9, ключевое слово, буква 7 из 10"},
    {76, true, u"Слово 9, буква 2 из 6, ключевое слово, буква 10 из 10"},
    {80, false, u"Слово 9, буква 6 из 6"},
};

TEST(SpokenTexts, EachCellSaysItsWordItsPlaceAndTheButtonOverIt)
{
    for (const CellName& expected : CellNames)
        EXPECT_EQ(SpokenCellName(expected.cell, expected.buttonShown), expected.said) << "cell " << expected.cell;
}

// A listener has only the phrase to go by. The word's number and the letter's place make it
// unique, and a single row goes without a number.
TEST(SpokenTexts, NoTwoCellsSayTheSame)
{
    std::set<std::u16string> said;
    for (int cell = 0; cell < CellCount; ++cell)
        said.insert(SpokenCellName(cell, true));
    EXPECT_EQ(said.size(), static_cast<std::size_t>(CellCount));
}

TEST(SpokenTexts, OnlyAnEntrysFirstCellLiesUnderItsButton)
{
    for (int cell = 0; cell < CellCount; ++cell) {
        const bool covered = SpokenCellName(cell, true).find(u"под кнопкой") != std::u16string::npos;
        bool first = false;
        // Taken from EntryTable, while SpokenCellName works from Rows, so the two tables are
        // checked against each other as well.
        for (const ClueEntry& clue : EntryTable)
            first = first || clue.firstCell == cell;
        EXPECT_EQ(covered, first) << "cell " << cell;
        // With the button gone, even a first cell must not mention it.
        EXPECT_EQ(SpokenCellName(cell, false).find(u"под кнопкой"), std::u16string::npos) << "cell " << cell;
    }
}

TEST(SpokenTexts, CluesAndSolvedWordsSayTheirNumberAndWord)
{
    EXPECT_EQ(SpokenClueName(1), u"Вопрос 1");
    EXPECT_EQ(SpokenClueName(9), u"Вопрос 9");
    EXPECT_EQ(SolvedMessage(5), u"Слово 5 разгадано: СНЕГ");
    EXPECT_EQ(SolvedMessage(3), u"Слово 3 разгадано: ОТВЕРДЕВАНИЕ");
    // The exceptions come from the lookups in Entry and PositionOfCell and must pass through the
    // phrase functions unchanged.
    EXPECT_THROW(SpokenClueName(10), std::out_of_range);
    EXPECT_THROW(SolvedMessage(0), std::out_of_range);
    EXPECT_THROW(SpokenCellName(81, true), std::out_of_range);
}

}  // namespace
