#include "placement.h"

#include <QGuiApplication>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <optional>

#ifdef ZORIVEK_X11

#include "placement_x11.h"

using x11::CentreOnceFramed;
using x11::ExpectedFrameMargins;

#elif defined(Q_OS_WIN)

namespace {

// Windows draws the frame from the window's style, which it knows as soon as the
// native window exists.
std::optional<QMargins> ExpectedFrameMargins(QWidget& window)
{
    window.createWinId();
    const QWindow* native = window.windowHandle();
    return native ? native->frameMargins() : QMargins();
}

void CentreOnceFramed(QWidget&, const QRect&) {}

}  // namespace

#else

namespace {

std::optional<QMargins> ExpectedFrameMargins(QWidget&)
{
    return QMargins();
}

void CentreOnceFramed(QWidget&, const QRect&) {}

}  // namespace

#endif

QRect CentredClientArea(const QSize& client, const QMargins& frame, const QRect& area)
{
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, client.grownBy(frame), area).marginsRemoved(frame);
}

void CentreFrameOn(QWidget& window, const QRect& area)
{
    // Wayland compositors place windows themselves.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    // Where the frame is known in advance, the client area is placed inside it;
    // elsewhere the client area is centred until the manager frames it.
    const std::optional<QMargins> expected = ExpectedFrameMargins(window);
    window.setGeometry(CentredClientArea(window.size(), expected.value_or(QMargins()), area));
    if (!expected)
        CentreOnceFramed(window, area);
}

QRect FrameRect(QWidget& window)
{
    return window.geometry().marginsAdded(ExpectedFrameMargins(window).value_or(QMargins()));
}
