#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace puzzle {

inline constexpr int CellCount = 81;
inline constexpr int RowCount = 10;
inline constexpr int ColumnCount = 12;
inline constexpr int EntryCount = 9;
// The one column that every row reaches; it spells the keyword from the start.
inline constexpr int KeywordColumn = 4;

// Every row holds one unbroken run of cells; cells are numbered in reading order.
struct RowRun {
    int firstCell;
    int firstColumn;
    int length;
    int entry;  // 0: shown from the start, no entry
};

inline constexpr std::array<RowRun, RowCount> Rows{{
    {0, 2, 9, 1},
    {9, 0, 7, 2},
    {16, 0, 12, 3},
    {28, 0, 11, 4},
    {39, 1, 4, 5},
    {43, 1, 9, 6},
    {52, 1, 9, 0},
    {61, 0, 7, 7},
    {68, 3, 7, 8},
    {75, 3, 6, 9},
}};

struct CellPosition {
    int row;
    int column;
    friend constexpr bool operator==(CellPosition, CellPosition) = default;
};

struct ClueEntry {
    int number;
    std::string_view button;
    std::u16string_view clue;
    std::u16string_view answer;
    int firstCell;
    int length;
    std::u16string_view letters;  // one capital per cell, left to right
};

// The clue texts are shown as they stand, stray blanks included.
inline constexpr std::array<ClueEntry, EntryCount> EntryTable{{
    {1, "Command1", u"1. Переход вещества из твердого состояния в жидкое.",
     u"плавление", 0, 9, u"ПЛАВЛЕНИЕ"},
    {2, "Command2", u"2. Физическая величина , измеряемая Джоулях. ",
     u"энергия", 9, 7, u"ЭНЕРГИЯ"},
    {3, "Command3", u"3. Переход вещества из жидкого состояния в твердое .",
     u"отвердевание", 16, 12, u"ОТВЕРДЕВАНИЕ"},
    {4, "Command4", u"4. Переход вещества из парообразного состояние в жидкое .",
     u"конденсация", 28, 11, u"КОНДЕНСАЦИЯ"},
    {5, "Command5", u"5. Распространенная разновидность воды в твердом состоянии.",
     u"снег", 39, 4, u"СНЕГ"},
    {6, "Command6", u"6. Переход вещества из жидкого состояния в парообразное.",
     u"испарение", 43, 9, u"ИСПАРЕНИЕ"},
    {7, "Command7",
     u"7. Процесс, сопровождающийся быстрым образованием и ростом пузырьков жидкости.",
     u"кипение", 61, 7, u"КИПЕНИЕ"},
    {8, "Command8", u"8. Вещество, сжигаемое для получения тепла.",
     u"топливо", 68, 7, u"ТОПЛИВО"},
    {9, "Command9", u"9. Вещество, сжигаемое для получения тепла.",
     u"бензин", 75, 6, u"БЕНЗИН"},
}};

struct InitialLetter {
    int cell;
    char16_t letter;
};

inline constexpr std::array<InitialLetter, 18> InitialLetters{{
    {2, u'А'}, {13, u'Г'}, {20, u'Р'}, {32, u'Е'}, {42, u'Г'}, {46, u'А'},
    {52, u'С'}, {53, u'О'}, {54, u'С'}, {55, u'Т'}, {56, u'О'}, {57, u'Я'},
    {58, u'Н'}, {59, u'И'}, {60, u'Е'},
    {65, u'Н'}, {69, u'О'}, {76, u'Е'},
}};

// These throw std::out_of_range naming the bad value.
const ClueEntry& Entry(int number);
int CheckedCell(int cell);
CellPosition PositionOfCell(int cell);

// No cell there, including positions outside the grid.
std::optional<int> CellAt(int row, int column);

}  // namespace puzzle
