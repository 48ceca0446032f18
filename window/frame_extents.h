#pragma once

#include <QMargins>

class QWidget;

// The frame the window manager will put around `window` once it is shown, asked
// before it is mapped so that the window can be placed frame and all at once.
// Empty where there is no window manager, or where it cannot tell in advance.
QMargins ExpectedFrameMargins(QWidget& window);
