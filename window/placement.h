#pragma once

#include <QRect>

class QWidget;

// Places a top-level window before it is shown, so that the whole of it, the frame
// the window manager will add included, is centred on `area`. Wayland compositors
// place windows themselves: there it does nothing.
void CentreFrameOn(QWidget& window, const QRect& area);

// Where no window manager hands the keyboard to a dialog as it opens, and back to
// the window it blocked once it closes (Qt itself, in the browser), the game does:
// call the first before the dialog's exec(), the second after it.
void ActivateOnceShown(QWidget& dialog);
void ActivateAfterDialog(QWidget& window);

// A dialog that closes has Qt destroy its native window, and Qt 6.4's Wayland
// plugin may at that moment be answering the compositor's frame callback for that
// window on a thread of its own: the game crashed so as the dialog closed. There,
// with Qt 6.4 on Wayland, a closed dialog is hidden instead, and its window kept
// for the next time it is shown. Call once, before the dialog is first shown.
void KeepWindowWhenClosed(QWidget& dialog);

// In the browser the page is the whole of the game's screen: the caption that Qt
// draws there keeps the icon and title, and drops the boxes that would maximise
// the window over the page or close the game to a picture that no longer plays.
// Elsewhere the desktop's own frame stays as it is.
void KeepCaptionOnly(QWidget& window);

// What a shown top-level window covers of the screen, frame included.
QRect FrameRect(QWidget& window);
