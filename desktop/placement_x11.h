#pragma once

#include <QMargins>

#include <optional>

class QRect;
class QWidget;

// CentreFrameOn's side on X11, where the window manager draws the frame.
namespace x11 {

// The frame the manager will put around `window`, asked before it is mapped: none
// where there is no manager, unknown where it cannot tell in advance. Of a shown
// window, the frame it has.
std::optional<QMargins> ExpectedFrameMargins(QWidget& window);

// Where the frame could not be told in advance: the manager is left to centre the
// frame as it maps the window, and the window is centred again once it is framed.
void CentreOnceFramed(QWidget& window, const QRect& area);

}  // namespace x11
