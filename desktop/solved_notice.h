#pragma once

#include <QAccessibleObject>
#include <QString>

class QTimer;
class QWidget;

// Where a solved word is said once. Qt 6.4 has no announcement of its own; a
// notification that shows is what screen readers present unasked. It needs an
// object of its own: the window's is taken by the window. The word is a label
// inside it, and the notification itself has no name: Orca 43 puts on a braille
// display, and into its list of notifications, only the labels inside a
// notification whose text is not the notification's name; Orca 48 reads the
// labels where there is no name.
class SolvedNotice : public QAccessibleObject {
public:
    SolvedNotice(QObject* owner, QWidget* window);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface* child) const override;
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override;

    // Shown once the window is active again. A window manager gives it back its
    // activation after a dialog, a moment after the dialog has gone, and a screen
    // reader then presents the window and its focus anew, which on a braille
    // display would take the word's place; with no manager the window may never
    // be active again, and the word is shown a moment later all the same.
    void Say(const QString& text);

    const QString& Said() const { return said; }

private:
    void Show();

    QWidget* window;
    QString said;
    QAccessibleInterface* label;
    // Until the word shows, once the window is active or at the latest when this
    // runs out.
    QTimer* fallback;
    bool pending = false;
};
