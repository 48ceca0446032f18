#pragma once

#include "puzzle.h"
#include "rules.h"

#include <QMargins>
#include <QString>
#include <QWidget>

#include <array>

class QInputDialog;
class QLineEdit;
class QPushButton;
class SolvedNotice;

// The game's one window. Its controls keep their designer names as object names:
// "Command1" to "Command9" for the clue buttons, "Text1_0" to "Text1_80" for the cells.
class Form1 : public QWidget, public puzzle::ClueView {
    Q_OBJECT

public:
    explicit Form1(QWidget* parent = nullptr);

    void HideClueButton(int entry) override;
    void SetCellText(int cell, std::u16string_view text) override;

    QPushButton* ClueButton(int entry) const;
    QLineEdit* Cell(int cell) const;
    const QString& LatestAnswer() const { return Answer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateCell(int cell);
    void CreateClueButton(int entry);
    void ChainTabOrder();
    void CentreOnScreen();

    void OnClueButtonClick(int entry);
    QString ShowInputBox(const QString& prompt, const QString& title, const QString& spokenName);
    void FitToScreen(QInputDialog& dialog) const;
    void AfterReveal(const puzzle::ClueEntry& clue);
    QWidget* NextFocusAfterReveal(QWidget* hidden, const puzzle::ClueEntry& clue) const;
    void ReportFailure(const QString& what);

    std::array<QPushButton*, puzzle::EntryCount> Command{};
    std::array<QLineEdit*, puzzle::CellCount> Text1{};
    QString Answer;
    // Where the cells' face would cut its tallest capitals.
    QMargins CellMargins;
    // The hidden button that had the focus; the focus moves past it once the word is written.
    QWidget* FocusAfterReveal = nullptr;
    // Made at the first click, kept until the window goes.
    QInputDialog* InputBox = nullptr;
    // The accessibility framework's, once it has been said.
    SolvedNotice* Notice = nullptr;
};
