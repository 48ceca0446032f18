/*
 * Filters events of the objects it is installed on, swallowing each close and hiding the widget
 * instead.
 */
#include "hide_instead_of_closing.h"

#include <QEvent>
#include <QWidget>

HideInsteadOfClosing::HideInsteadOfClosing(QWidget& widget) : QObject(&widget), widget(widget) {}

bool HideInsteadOfClosing::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);
    widget.hide();
    return true;
}
