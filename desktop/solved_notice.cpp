#include "solved_notice.h"

#include <QAccessible>
#include <QWidget>

SolvedNotice::SolvedNotice(QObject* owner, QWidget* window) : QAccessibleObject(owner), window(window) {}

QAccessibleInterface* SolvedNotice::parent() const
{
    return QAccessible::queryAccessibleInterface(window);
}

QString SolvedNotice::text(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? said : QString();
}

void SolvedNotice::Say(const QString& text)
{
    said = text;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}
