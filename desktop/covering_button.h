#pragma once

#include <QPushButton>

// A clue button that shows the focus of the cell it covers: that cell takes the
// focus by Tab, unseen under the button, which stays above it. The mark is dashed,
// as the button's own focus is not.
class CoveringButton : public QPushButton {
public:
    CoveringButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}
    void Cover(QWidget* cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The cell's focus coming and going draws the mark anew.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget* covered = nullptr;
};
