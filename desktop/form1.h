#pragma once

#include "game.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>
#include <string>

class QInputDialog;
class QLineEdit;
class QPushButton;
class SolvedNotice;

// The game's one window on the desktop: Qt's controls for the game's view, their
// events passed on to the game. The controls keep their designer names as object
// names: "Command1" to "Command9" for the clue buttons, "Text1_0" to "Text1_80"
// for the cells.
class Form1 : public QWidget, public puzzle::GameView {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    void HideClueButton(int entry) override;
    void SetCellText(int cell, std::u16string_view text) override;
    std::optional<std::u16string> ShowInputBox(std::u16string_view prompt, std::u16string_view title,
                                                std::u16string_view spokenName) override;
    bool ClueButtonShown(int entry) const override;
    std::optional<puzzle::Control> FocusedControl() const override;
    void FocusControl(puzzle::Control control) override;
    void Announce(std::u16string_view text) override;

    QPushButton* ClueButton(int entry) const;
    QLineEdit* Cell(int cell) const;
    QString LatestAnswer() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCell(int cell);
    void CreateClueButton(int entry);
    void ChainTabOrder();
    void CentreOnScreen();
    QWidget* ControlWidget(puzzle::Control control) const;

    void OnClueButtonClick(int entry);
    void FitToScreen(QInputDialog& dialog) const;
    void ReportFailure(const QString& what);

    puzzle::Game game{*this};
    std::array<QPushButton*, puzzle::EntryCount> Command{};
    std::array<QLineEdit*, puzzle::CellCount> Text1{};
    // Where the cells' face would cut its tallest capitals.
    QMargins CellMargins;
    // Made at the first click, kept until the window goes.
    QInputDialog* InputBox = nullptr;
    // The accessibility framework's, once it has been said.
    SolvedNotice* Notice = nullptr;
};
