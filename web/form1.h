#pragma once

#include "game.h"

#include <emscripten/val.h>

#include <optional>
#include <string>
#include <vector>

// The game's one window in the browser: the page's own controls for the game's
// view, their events passed on to the game. The controls' ids are their designer
// names: "Command1" to "Command9" for the clue buttons, "Text1_0" to "Text1_80"
// for the cells.
class Form1 : public puzzle::GameView {
public:
    // Builds the window into `page` (the document's main part), focus on button 1.
    explicit Form1(emscripten::val page);
    Form1(const Form1&) = delete;
    Form1& operator=(const Form1&) = delete;

    void HideClueButton(int entry) override;
    void SetCellText(int cell, std::u16string_view text) override;
    // Opens the dialog, modal in effect (the page behind inert), and returns at
    // once: the reply comes with the dialog's closing, to OnInputBoxClosed.
    std::optional<std::u16string> ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                std::u16string_view spokenName) override;
    bool ClueButtonShown(int entry) const override;
    std::optional<puzzle::Control> FocusedControl() const override;
    void FocusControl(puzzle::Control control) override;
    void Announce(std::u16string_view text) override;

    // The page's events, through the handlers that the constructor binds.
    void OnClueButtonClick(int entry);
    void OnInputBoxClosed(bool confirmed);
    // A frame after the dialog showed: the page behind it inert.
    void OnInputBoxShown(int entry);
    // A moment after each close, once screen readers have seen the dialog go.
    void OnInputBoxGone();
    // A solved word, once the browser has told screen readers of the focus.
    void ShowNotice(std::u16string_view text);

private:
    void CreateCell(int cell);
    void CreateClueButton(int entry);
    void CreateInputBox();
    emscripten::val Worksheet() const;
    void SetInputBoxTitle(std::u16string_view title);
    void StackControls();
    const emscripten::val& ControlElement(puzzle::Control control) const;

    puzzle::Game game{*this};
    emscripten::val document;
    emscripten::val window;
    // Made in number order, as Command[0] to Command[8] and Text1[0] to Text1[80].
    std::vector<emscripten::val> Command;
    std::vector<emscripten::val> Text1;
    emscripten::val inputBox;
    emscripten::val inputTitle;
    emscripten::val inputPrompt;
    emscripten::val inputField;
    // The dialog's own live region, for a word solved just before it opened.
    emscripten::val inputNotice;
    // Where a solved word is said: a live region, which screen readers read unasked.
    emscripten::val notice;
};
