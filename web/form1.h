#pragma once

#include "controls.h"
#include "puzzle.h"
#include "rules.h"

#include <emscripten/val.h>

#include <string>
#include <vector>

// The game's one window in the browser: the page's own controls, built from the
// same core as the desktop's. The controls' ids are their designer names:
// "Command1" to "Command9" for the clue buttons, "Text1_0" to "Text1_80" for the
// cells.
class Form1 : public puzzle::ClueView {
public:
    // Builds the window into `page` (a document's body), focus on button 1.
    explicit Form1(emscripten::val page);

    void HideClueButton(int entry) override;
    void SetCellText(int cell, std::u16string_view text) override;

    // The page's events, through the handlers that the constructor binds.
    void OnClueButtonClick(int entry);
    void OnInputBoxClosed(bool confirmed);
    // A moment after the dialog closed: the focus and the solved word.
    void OnSettled();

private:
    void CreateCell(int cell);
    void CreateClueButton(int entry);
    void CreateInputBox();
    void StackControls();
    const emscripten::val& ControlOf(const puzzle::Control& control) const;

    // Opens the modal dialog; unlike the desktop's, it returns at once, and the
    // click goes on in OnInputBoxClosed.
    void ShowInputBox(const std::u16string& prompt, const std::u16string& title, int entry);
    void FinishClick(int entry);
    emscripten::val NextFocusAfterReveal(int entry) const;

    emscripten::val document;
    emscripten::val window;
    // Made in number order, as Command[0] to Command[8] and Text1[0] to Text1[80].
    std::vector<emscripten::val> Command;
    std::vector<emscripten::val> Text1;
    emscripten::val inputBox;
    emscripten::val inputTitle;
    emscripten::val inputPrompt;
    emscripten::val inputField;
    // Where a solved word is said: a live region, which screen readers read unasked.
    emscripten::val notice;
    std::u16string Answer;
    // Where the focus goes, and what the live region says, once the dialog has gone.
    emscripten::val settledFocus = emscripten::val::null();
    std::u16string settledNotice;
    // The entry whose dialog is open, 0 while none is.
    int asking = 0;
};
