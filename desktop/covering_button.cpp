/*
 * Marks a button with a dashed frame while the cell it covers has the focus, repainting as an
 * event filter on that cell sees the focus come or go.
 */
#include "covering_button.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

void CoveringButton::Cover(QWidget* cell)
{
    covered = cell;
    cell->installEventFilter(this);
}

bool CoveringButton::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        update();
    // Not consumed, so the cell still gets its event.
    return QPushButton::eventFilter(watched, event);
}

void CoveringButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!covered || !covered->hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
}
