#pragma once

#include <QAccessibleObject>
#include <QString>

class QWidget;

// Where a solved word is said once. Qt 6.4 has no announcement of its own; a
// notification that shows is what screen readers present unasked. It needs an
// object of its own: the window's is taken by the window.
class SolvedNotice : public QAccessibleObject {
public:
    SolvedNotice(QObject* owner, QWidget* window);

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    void Say(const QString& text);

private:
    QWidget* window;
    QString said;
};
