#pragma once

class QWidget;

// A dialog that closes has Qt destroy its native window, and Qt 6.4's Wayland
// plugin may at that moment be answering the compositor's frame callback for that
// window on a thread of its own: the game crashed so as the dialog closed. There,
// with Qt 6.4 on Wayland, a closed dialog is hidden instead, and its window kept
// for the next time it is shown. Call once, before the dialog is first shown.
void KeepWindowWhenClosed(QWidget& dialog);

// What KeepWindowWhenClosed does where it acts, here on any platform: a close
// hides the dialog and keeps its native window, which is made at once, and alone.
void HideWhenClosed(QWidget& dialog);
