#pragma once

#include <string>

namespace puzzle {

// What a screen reader is told of the game, the same from either window.

// The word a cell belongs to, its place in that word and in the keyword, and the
// button over it while that is shown: "Слово 1, буква 3 из 9, ключевое слово,
// буква 1 из 10".
std::u16string SpokenCellName(int cell, bool buttonShown);

// A clue's button, and its dialog: "Вопрос 5".
std::u16string SpokenClueName(int entry);

// Said once when a reply solves an entry: "Слово 5 разгадано: СНЕГ".
std::u16string SolvedMessage(int entry);

}  // namespace puzzle
