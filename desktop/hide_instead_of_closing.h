#pragma once

#include <QObject>

class QWidget;

// Watches a dialog's native window: a close there hides the dialog instead, which
// leaves its exec() as a close does, and keeps the native window.
class HideInsteadOfClosing : public QObject {
public:
    explicit HideInsteadOfClosing(QWidget& widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& widget;
};
