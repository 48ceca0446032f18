#include "wayland_dialog.h"
#include "hide_instead_of_closing.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

void HideWhenClosed(QWidget& dialog)
{
    // The window that closes is the native one, made here so that it can be
    // watched. Not winId(): that would make every control of the dialog's parent a
    // native window of its own too, 90 of them on Wayland.
    dialog.createWinId();
    if (QWindow* window = dialog.windowHandle())
        window->installEventFilter(new HideInsteadOfClosing(dialog));
}

void KeepWindowWhenClosed([[maybe_unused]] QWidget& dialog)
{
    // Qt 6.8's plugin has not crashed so, and there the window kept hidden spoils the
    // next frames of the window it belongs to.
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        HideWhenClosed(dialog);
#endif
}
