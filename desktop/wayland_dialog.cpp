#include "wayland_dialog.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {

class HideInsteadOfClosing : public QObject {
public:
    explicit HideInsteadOfClosing(QWidget& widget) : QObject(&widget), widget(widget) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close)
            return QObject::eventFilter(watched, event);
        // A dialog that is hidden leaves its exec() as one that is closed does.
        widget.hide();
        return true;
    }

private:
    QWidget& widget;
};

}  // namespace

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
