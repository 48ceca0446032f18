#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

// Places a top-level window before it is shown, so that the whole of it, the frame
// the window manager will add included, is centred on `area`. Wayland compositors
// place windows themselves: there it does nothing.
void CentreFrameOn(QWidget& window, const QRect& area);

// What a shown top-level window covers of the screen, frame included.
QRect FrameRect(QWidget& window);

// Where the client area of `client` size goes, so that it and the frame around it
// are centred on `area`.
QRect CentredClientArea(const QSize& client, const QMargins& frame, const QRect& area);
