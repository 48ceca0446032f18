#pragma once

#include <string_view>

namespace puzzle {

// What the rules need of a window. A failing operation throws.
class ClueView {
public:
    virtual ~ClueView() = default;
    virtual void HideClueButton(int entry) = 0;
    virtual void SetCellText(int cell, std::u16string_view text) = 0;
};

// Exact, code unit by code unit: no trimming, case folding or normalisation.
bool CheckAnswer(int entry, std::u16string_view answer);

// Hides the entry's button, then writes its letters along the row, left to right.
void Reveal(int entry, ClueView& view);

// One reply to one entry: reveals it only when the reply is its answer.
bool TryAnswer(int entry, std::u16string_view answer, ClueView& view);

}  // namespace puzzle
