/*
 * Waits until the window is exposed, then moves it if its client area stands more than a pixel
 * from where a centred frame would put it. The filter comes off first, so this happens once.
 */
#include "centre_when_framed.h"
#include "placement.h"
#include "x11_window.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

CentreWhenFramed::CentreWhenFramed(QWidget& window, const QRect& area) : QObject(&window), window(window), area(area)
{
    window.windowHandle()->installEventFilter(this);
}

bool CentreWhenFramed::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Expose && window.windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        xcb_connection_t* connection = x11::Connection();
        const auto id = static_cast<xcb_window_t>(window.internalWinId());
        const QMargins frame = x11::FrameExtents(connection, id, window).value_or(QMargins());
        const QRect centred = CentredClientArea(window.size(), frame, area);
        // Within a pixel is centred: the manager rounds the half pixel its own way.
        const QPoint off = centred.topLeft() - window.geometry().topLeft();
        // A null frame, reported or assumed, means no move. An offset of (1, -1) stays; (2, 0)
        // moves.
        if (!frame.isNull() && (std::abs(off.x()) > 1 || std::abs(off.y()) > 1))
            window.setGeometry(centred);
        deleteLater();
    }
    return QObject::eventFilter(watched, event);
}
