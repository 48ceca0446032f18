#include "covering_button.h"

#include <QPainter>
#include <QPen>

void CoveringButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!covered || !covered->hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
    painter.drawRect(QRectF(rect()).adjusted(4, 4, -4, -4));
}
